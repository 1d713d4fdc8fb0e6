// The scroll text's source: plain text, read into the 662 codes the scroller runs through.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace plovika::artgen {

inline constexpr int kScrollLength = 662;
inline constexpr int kScrollTrailingBlanks = 28;

// Line breaks count as one blank each and trailing blanks of a line are dropped; what remains
// must be exactly 634 codes of the font's characters, ending in one that is not a blank. The
// 28 blanks that let the band run empty are added here. Throws std::runtime_error with the
// count or the offending character and its line.
std::array<uint8_t, kScrollLength> read_scroll_text(const std::string& path);

}  // namespace plovika::artgen
