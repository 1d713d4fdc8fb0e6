/*
 * Draws a bitmap row by row in one ink, clipped to the canvas; a row of unequal length throws
 * after the rows above it are drawn.
 */
#include "tools/artgen/bitmap_text.h"

#include <stdexcept>

namespace plovika::artgen {

void stamp(Canvas& c, const Bitmap& b, int x, int y, uint8_t ink) {
  for (int row = 0; row < b.height(); ++row) {
    if (static_cast<int>(b.rows[row].size()) != b.width()) {
      throw std::logic_error("bitmap rows differ in length");
    }
    for (int col = 0; col < b.width(); ++col) {
      if (b.set(col, row) && c.contains(x + col, y + row)) c.at(x + col, y + row) = ink;
    }
  }
}

}  // namespace plovika::artgen
