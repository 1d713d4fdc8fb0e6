// The VGA's code page 437 glyphs, 8 dots wide: rows top first, bit 7 the leftmost dot.
//
// The tables are generated at build time (tools/fontgen) from the VGA console fonts that
// Debian's console-setup-linux package ships, looked up code by code through the fonts'
// Unicode tables. Code 0 is blank.
#pragma once

#include <cstdint>

namespace plovika {

extern const uint8_t kFont8x16[256][16];
extern const uint8_t kFont8x8[256][8];

}  // namespace plovika
