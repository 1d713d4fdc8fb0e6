// The scroll text and its font, carried in the program itself. Both tables are generated at
// build time from the editable sources (the font strip and the plain-text message).
#pragma once

#include <array>
#include <cstdint>

namespace plovika::intro {

inline constexpr int kScrollGlyphCount = 48;
inline constexpr int kScrollGlyphBytes = 256;  // 16 rows of 16 colour indexes, from the top
inline constexpr int kScrollTextLength = 662;
inline constexpr uint8_t kScrollBlank = 0xFF;  // a blank glyph: 16 columns of background

// Code 00h-09h digits, 0Ah !, 0Bh -, 0Ch full stop set low and right, 0Dh /, 0Eh =,
// 0Fh-28h A-Z, 29h ', 2Ah :, 2Bh (, 2Ch ), 2Dh ?, 2Eh full stop, 2Fh comma. Colour 0 is
// the background; the letters use entries E3h to EDh of palette A.
using ScrollFont = std::array<std::array<uint8_t, kScrollGlyphBytes>, kScrollGlyphCount>;
// The message, codes as above or kScrollBlank; its last 28 codes are blanks.
using ScrollText = std::array<uint8_t, kScrollTextLength>;

extern const ScrollFont kScrollFont;
extern const ScrollText kScrollText;

}  // namespace plovika::intro
