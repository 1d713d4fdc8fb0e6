/*
 * Turns the letters into a canvas-sized mask, then decides each pixel from it. Outside pixels
 * become outline or keep their colour; inside ones become rim or face, by the distance and
 * direction of the nearest edge. The canvas is only written, so the visiting order does not
 * matter.
 */
#include "tools/artgen/shade.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plovika::artgen {

namespace {

uint8_t face_colour(int x, int y, double cap_top, double cap_height, const FaceStyle& s) {
  int n = static_cast<int>(s.ramp.size());
  double t = (y + 0.5 - cap_top) / cap_height;
  // Dithering returns here, so streaks and glint have no effect on a dithered face.
  if (s.dither) return s.ramp[dither_level(t, n, x, y)];
  int step = std::clamp(static_cast<int>(std::floor(t * n)), 0, n - 1);
  if (s.streaks > 0) {
    double brushed = t + (fractal2(x * 0.04, y * 0.7, 3, 77) - 0.5) * s.streaks;
    int streaked = std::clamp(static_cast<int>(std::floor(brushed * n)), 0, n - 1);
    bool crosses = s.horizon > 0 && (step < s.horizon) != (streaked < s.horizon);
    if (!crosses) step = streaked;
  }
  if (s.glint > 0 && step >= s.horizon) {
    // A soft diagonal sheen across the lower half, strongest in its middle.
    double band = std::fmod(x + 0.9 * y, 123.0) - 61.5;
    double sheen = std::max(0.0, 1 - std::abs(band) / 16.0);
    // With a glint of 4, a pixel 8 off the band's middle has sheen 0.5 and rises 2 steps.
    step = std::min(n - 1, step + static_cast<int>(std::lround(sheen * s.glint)));
  }
  return s.ramp[step];
}

bool in_outline(const Mask& m, int x, int y, const FaceStyle& s) {
  int reach = static_cast<int>(std::ceil(s.outline_width));
  // Stepping back k pixels up and left tests whether the outline, shifted k down and right, covers
  // this pixel.
  for (int k = 0; k <= s.shadow; ++k) {
    if (distance_to(m, x - k, y - k, true, reach) <= s.outline_width) return true;
  }
  return false;
}

}  // namespace

void shade_letters(Canvas& canvas, const Shape& letters, double cap_top, double cap_height,
                   const FaceStyle& style) {
  Mask m = rasterize(letters, canvas.width, canvas.height);
  int rim_reach = static_cast<int>(std::ceil(style.rim_width)) + 1;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (!m.in(x, y)) {
        if (in_outline(m, x, y, style)) canvas.at(x, y) = style.outline;
        continue;
      }
      int dx = 0;
      int dy = 0;
      double d = distance_to(m, x, y, false, rim_reach, &dx, &dy);
      // Ties count as vertical; edges facing mainly sideways get the face colour, not a rim.
      bool vertical = std::abs(dy) >= std::abs(dx);
      if (d <= style.rim_width && vertical && dy < 0) {
        canvas.at(x, y) = style.top_rim;
      } else if (d <= style.rim_width && vertical && dy > 0) {
        canvas.at(x, y) = style.bottom_rim;
      } else {
        canvas.at(x, y) = face_colour(x, y, cap_top, cap_height, style);
      }
    }
  }
}

}  // namespace plovika::artgen
