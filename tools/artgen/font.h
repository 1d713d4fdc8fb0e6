// The scroll font's character set: which character of the scroll text becomes which code.
#pragma once

#include <cstdint>

namespace plovika::artgen {

inline constexpr int kGlyphCount = 48;
inline constexpr int kGlyphSize = 16;
inline constexpr uint8_t kBlankCode = 0xFF;

// The code for a character of the scroll text's source, or -1 when the font lacks it:
// digits, capitals, ! - / = ' : ( ) ? , and two full stops: '.' for the ordinary one (2Eh)
// and '_' for the one set lower and further right (0Ch). A blank is FFh.
int scroll_code(char c);

}  // namespace plovika::artgen
