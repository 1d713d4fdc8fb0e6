// Reading and writing 8-bit indexed PNG pictures: the editable form of the intro's pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovika::tools {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // width x height palette indexes, row by row
  std::vector<uint8_t> palette;  // PLTE as stored: 3 bytes (8-bit RGB) per entry
};

// The most pixels a picture read may have: 16 times the largest the tail holds.
inline constexpr int64_t kMaxPixels = 16 * 320 * 192;

// Reads an indexed PNG with 8 bits per pixel (or fewer, widened). Throws std::runtime_error
// naming the file when it is missing, not an indexed picture, cut short or corrupt, or
// larger than kMaxPixels.
IndexedPicture read_indexed_png(const std::string& path);
void write_indexed_png(const std::string& path, const IndexedPicture& picture);

// A VGA DAC component (0-63) as an 8-bit PNG component and back: v * 255 / 63 rounded, which
// the inverse recovers exactly for every 6-bit value.
uint8_t dac6_to_8(uint8_t v);
uint8_t dac8_to_6(uint8_t c);

}  // namespace plovika::tools
