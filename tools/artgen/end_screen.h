// The end screen's sources: a UTF-8 picture of the characters and a parallel map of
// attributes, read into the 80 x 25 text page (character, attribute per cell).
//
// endscreen.txt: up to 25 lines of up to 80 characters, each one that code page 437 has;
// short lines and missing rows are blanks.
// endscreen.attr: a legend of lines "L HH" (a letter and its attribute in hex: background
// colour 0-7 in the high digit, text colour 0-F in the low one), a line "---", then up to
// 25 rows of up to 80 legend letters, one per cell. A blank or a missing cell is 07h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace plovika::artgen {

inline constexpr int kEndRows = 25;
inline constexpr int kEndColumns = 80;
inline constexpr int kEndUsedRows = 22;  // rows 22 to 24 stay blank for the DOS prompt
using EndScreen = std::array<uint8_t, kEndRows * kEndColumns * 2>;

// Throws std::runtime_error naming the file, line and column of anything it cannot take.
EndScreen read_end_screen(const std::string& text_dir);

}  // namespace plovika::artgen
