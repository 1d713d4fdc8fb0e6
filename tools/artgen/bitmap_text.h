// Letters drawn pixel by pixel, for the sizes where outlines would blur: the scroll font and
// caption B. A bitmap is a list of equally long rows, '#' for a set pixel.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "tools/artgen/canvas.h"

namespace plovika::artgen {

struct Bitmap {
  std::vector<std::string_view> rows;
  int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
  int height() const { return static_cast<int>(rows.size()); }
  bool set(int x, int y) const { return rows[y][x] == '#'; }
};

// Sets the pixels of `b` in `c` to colour `ink`, with the bitmap's top left corner at (x, y).
void stamp(Canvas& c, const Bitmap& b, int x, int y, uint8_t ink);

}  // namespace plovika::artgen
