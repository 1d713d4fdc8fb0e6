// A rendered picture: what the VGA shows, as 8-bit RGB triplets, row by row.
#pragma once

#include <cstdint>
#include <vector>

namespace plovika {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};

}  // namespace plovika
