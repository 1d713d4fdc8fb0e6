// The intro's display face: bold squared capitals with 45-degree corners, drawn on a grid 20
// units high, set as outlines at any size. The logo, caption A, the title picture and the end
// screen's block letters all use it, so they read as one family.
#pragma once

#include <string_view>

#include "tools/artgen/canvas.h"

namespace plovika::artgen {

struct TextSetting {
  double unit = 1;   // pixels per design unit (the capitals are 20 units high)
  double gap = 3;    // units between letters
  double space = 8;  // units for a blank
};

// Width of `text` in pixels, from the first letter's left edge to the last one's right edge.
double text_width(std::string_view text, const TextSetting& s);
// The outlines of `text` with the top left corner of its first capital at (x, y). Vertices
// are rounded to whole pixels relative to each letter's left edge, so equal strokes come out
// equally wide. Characters the face lacks are an error (std::invalid_argument).
Shape set_text(std::string_view text, const TextSetting& s, double x, double y);

}  // namespace plovika::artgen
