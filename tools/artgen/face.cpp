/*
 * Holds letters as polygons on a grid 20 units high and turns a line of text into outlines at a
 * chosen size and place. A caller can measure the line with text_width, work out a starting point
 * and pass that to set_text; both use the same letter widths, gaps and blanks, so the measure fits
 * what is placed. Both look letters up in the same table, where a character without an outline
 * throws, and no state is kept between calls.
 */
#include "tools/artgen/face.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace plovika::artgen {

namespace {

// Stems are 5 units wide, bars 4 high, outer corners cut by 4 and counters' corners by 1.
struct Glyph {
  char c;
  double width;
  // Counters run the same way round as the outer contour, so a fill must go by even-odd crossings,
  // not by winding, to leave them open.
  Shape contours;
};

// clang-format off
const Glyph kGlyphs[] = {
    {'A', 16,
     {{{4, 0}, {12, 0}, {16, 4}, {16, 20}, {11, 20}, {11, 13}, {5, 13}, {5, 20}, {0, 20}, {0, 4}},
      {{6, 4}, {10, 4}, {11, 5}, {11, 9}, {5, 9}, {5, 5}}}},
    {'E', 14,
     {{{4, 0}, {14, 0}, {14, 4}, {5, 4}, {5, 8}, {12, 8}, {12, 12}, {5, 12}, {5, 16}, {14, 16},
       {14, 20}, {4, 20}, {0, 16}, {0, 4}}}},
    {'I', 5, {{{0, 0}, {5, 0}, {5, 20}, {0, 20}}}},
    {'K', 16,
     {{{0, 0}, {5, 0}, {5, 5}, {10, 0}, {16, 0}, {6, 10}, {16, 20}, {10, 20}, {5, 15}, {5, 20},
       {0, 20}}}},
    {'L', 14, {{{0, 0}, {5, 0}, {5, 16}, {14, 16}, {14, 20}, {0, 20}}}},
    {'M', 22,
     {{{4, 0}, {18, 0}, {22, 4}, {22, 20}, {17, 20}, {17, 5}, {16, 4}, {13.5, 4}, {13.5, 20},
       {8.5, 20}, {8.5, 4}, {6, 4}, {5, 5}, {5, 20}, {0, 20}, {0, 4}}}},
    {'N', 16,
     {{{0, 0}, {5, 0}, {11, 9}, {11, 0}, {16, 0}, {16, 20}, {11, 20}, {5, 11}, {5, 20}, {0, 20}}}},
    {'O', 16,
     {{{4, 0}, {12, 0}, {16, 4}, {16, 16}, {12, 20}, {4, 20}, {0, 16}, {0, 4}},
      {{6, 4}, {10, 4}, {11, 5}, {11, 15}, {10, 16}, {6, 16}, {5, 15}, {5, 5}}}},
    {'P', 16,
     {{{0, 0}, {12, 0}, {16, 4}, {16, 8}, {12, 12}, {5, 12}, {5, 20}, {0, 20}},
      {{5, 4}, {10, 4}, {11, 5}, {11, 7}, {10, 8}, {5, 8}}}},
    {'R', 16,
     {{{0, 0}, {12, 0}, {16, 4}, {16, 9}, {14, 11}, {16, 13}, {16, 20}, {11, 20}, {11, 14},
       {10, 13}, {5, 13}, {5, 20}, {0, 20}},
      {{5, 4}, {10, 4}, {11, 5}, {11, 8}, {10, 9}, {5, 9}}}},
    {'S', 16,
     {{{4, 0}, {16, 0}, {16, 4}, {5, 4}, {5, 8}, {12, 8}, {16, 12}, {16, 16}, {12, 20}, {0, 20},
       {0, 16}, {11, 16}, {11, 12}, {4, 12}, {0, 8}, {0, 4}}}},
    {'T', 16, {{{0, 0}, {16, 0}, {16, 4}, {10.5, 4}, {10.5, 20}, {5.5, 20}, {5.5, 4}, {0, 4}}}},
    {'V', 16,
     {{{0, 0}, {5, 0}, {5, 12}, {8, 15}, {11, 12}, {11, 0}, {16, 0}, {16, 13}, {9, 20}, {7, 20},
       {0, 13}}}},
    {'/', 10, {{{6, 0}, {10, 0}, {4, 20}, {0, 20}}}},
};
// clang-format on

const Glyph& find(char c) {
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return g;
  }
  throw std::invalid_argument(std::string("the display face has no '") + c + "'");
}

}  // namespace

double text_width(std::string_view text, const TextSetting& s) {
  double units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    units += text[i] == ' ' ? s.space : find(text[i]).width;
    if (i + 1 < text.size()) units += s.gap;
  }
  // PLOVIKA with gap 3 has 99 units of letters and 18 of gaps; 117 units at 2 pixels each make
  // 234.
  return units * s.unit;
}

Shape set_text(std::string_view text, const TextSetting& s, double x, double y) {
  Shape out;
  // The pen keeps its fractions and only each letter's left edge is rounded, so rounding errors do
  // not add up along the line.
  double pen = x;
  for (char c : text) {
    if (c == ' ') {
      pen += (s.space + s.gap) * s.unit;
      continue;
    }
    const Glyph& g = find(c);
    double left = std::round(pen);
    double top = std::round(y);
    for (const Contour& contour : g.contours) {
      Contour placed;
      for (const Vec& v : contour) {
        // Scaled offsets are rounded apart from the letter's position: at unit 0.9 a vertex at 16
        // lands 14 pixels from the left edge wherever the letter stands.
        placed.push_back({left + std::round(v.x * s.unit), top + std::round(v.y * s.unit)});
      }
      out.push_back(placed);
    }
    pen += (g.width + s.gap) * s.unit;
  }
  return out;
}

}  // namespace plovika::artgen
