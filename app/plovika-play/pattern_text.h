// A module's patterns in tracker notation, for a player that shows the rows around the one
// playing: a cell as note, sample and effect ("C-2 01 A0F"), a pattern as rows of cells.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/module_layout.h"

namespace plovika::play {

// "C-2 01 A0F": the note by its nearest period in the untuned row of the period table (856
// is C-1), "---" for no period and "???" for one far from every note; the sample in hex,
// "--" for none; the effect and its parameter in hex, "---" for none.
std::string cell_text(const formats::ModuleCell& cell);

struct PatternSheet {
  std::vector<int> orders;  // the pattern of each order position the song plays
  // Each pattern's rows, each row its channels' cells separated by blanks; cells past the
  // file's end are empty.
  std::vector<std::vector<std::string>> patterns;
};

// The sheet of the module `file` with `channels` channels.
PatternSheet pattern_sheet(std::span<const uint8_t> file, int channels);

}  // namespace plovika::play
