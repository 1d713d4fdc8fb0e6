// The effect screen's two palettes, 256 entries of red, green and blue (0 to 63 each).
//
// Palette A: entries 0 to 189 turn the fire's heat into colour (black, dark red, orange,
// yellow and back down); 190 is near white; 195 to 237 hold the cool steel, ice and violet
// shades of the logo (190, 195, 197-217), caption A (190, 196, 209, 218-226) and the scroll
// font (227-237); 191 to 194 and 238 to 255 are black.
// Palette B is palette A with four blues in 191 to 194, the only colours of caption B, so
// switching between the two shows or hides that caption without touching the screen.
#pragma once

#include "platform/colour.h"

namespace plovika::intro {

extern const Palette kPaletteA;
extern const Palette kPaletteB;

}  // namespace plovika::intro
