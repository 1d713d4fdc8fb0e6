// Turns a parsed song into the bytes of a four-channel "M.K." module: checks every cell,
// plans the sample lengths so that the module has exactly the size the song asks for,
// synthesises the samples and writes header, patterns and sample data.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/songc/song.h"

namespace plovika::songc {

struct BuiltModule {
  std::vector<uint8_t> bytes;
  int patterns = 0;
  std::array<int, kMaxSamples> sample_lengths{};  // bytes, as written
  int filled = 0;  // bytes that samples with fill took beyond their least length
};

// Throws SongError naming every problem (file, line, what is wrong).
BuiltModule build_module(const Song& song);

}  // namespace plovika::songc
