// Real module files as the tests handle them: read whole, scanned for effects, widened to more
// channels, and timed by openmpt123, a peer player run as a black box.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/module_layout.h"
#include "tests/support/process.h"

namespace plovika::test_support {

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
  std::string s = slurp(path.string());
  return {s.begin(), s.end()};
}

// The patterns a module file holds: one more than the highest in its order table.
inline int pattern_count(const std::vector<uint8_t>& mod) {
  const uint8_t* orders = mod.data() + formats::kOrderTableOffset;
  return 1 + *std::max_element(orders, orders + formats::kOrderEntries);
}

// A 4-channel module made 6-channel: channels 4 and 5 of every row repeat channels 0 and 1,
// so the song keeps its flow and its samples.
inline std::vector<uint8_t> widen_to_six(const std::vector<uint8_t>& mod) {
  const size_t four = formats::pattern_bytes(4);
  const int patterns = pattern_count(mod);
  std::vector<uint8_t> out(mod.begin(), mod.begin() + formats::kModuleHeaderBytes);
  std::copy_n("6CHN", formats::kTagBytes, out.begin() + formats::kTagOffset);
  for (int p = 0; p < patterns; ++p) {
    const uint8_t* rows = mod.data() + formats::kModuleHeaderBytes + p * four;
    for (int r = 0; r < formats::kPatternRows; ++r) {
      const uint8_t* row = rows + r * 4 * formats::kCellBytes;
      out.insert(out.end(), row, row + 4 * formats::kCellBytes);
      out.insert(out.end(), row, row + 2 * formats::kCellBytes);
    }
  }
  out.insert(out.end(), mod.begin() + formats::kModuleHeaderBytes + patterns * four, mod.end());
  return out;
}

// openmpt123's length of the module's first subsong, in seconds; -1 when it gives none.
inline double openmpt_seconds(const std::filesystem::path& module) {
  char scratch[] = "/tmp/plovika-openmpt-XXXXXX";
  if (!mkdtemp(scratch)) return -1;
  auto run = run_process("/usr/bin/openmpt123", {"--info", "--subsong", "0", module.string()}, {},
                         scratch, scratch);
  std::filesystem::remove_all(scratch);
  size_t at = run.out.find("Duration...: ");
  int minutes = 0;
  double seconds = 0;
  if (at == std::string::npos ||
      std::sscanf(run.out.c_str() + at + 13, "%d:%lf", &minutes, &seconds) != 2) {
    return -1;
  }
  return 60 * minutes + seconds;
}

}  // namespace plovika::test_support
