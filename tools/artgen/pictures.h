// The intro's pictures, each drawn by a generator of its own, as palette indexes.
#pragma once

#include "tools/artgen/canvas.h"

namespace plovika::artgen {

// 320 x 192, entries 0 to 31 of its own palette (title_palette).
Canvas draw_title();
// The title's 768-byte palette, components 0 to 63; entries 32 to 255 are black.
std::vector<uint8_t> title_palette();
// 246 x 46, palette A entries 190, 195 and 197 to 217.
Canvas draw_logo();
// 282 x 29, palette A entries 190, 196, 209 and 218 to 226.
Canvas DrawCaptionA();
// 153 x 11, entries 191 to 194 (visible under palette B only).
Canvas DrawCaptionB();
// The scroll font: 48 glyphs of 16 x 16 side by side (768 x 16), entries 227 to 237.
Canvas draw_font();

}  // namespace plovika::artgen
