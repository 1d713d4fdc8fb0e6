// Pictures as palette indexes, and the drawing helpers every generator shares: filling
// outlines with coverage, distances to a shape's edge, ordered dithering and a seeded noise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/tail_layout.h"

namespace plovika::artgen {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // palette indexes, row by row

  Canvas() = default;
  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  explicit Canvas(formats::PictureSize s) : Canvas(s.width, s.height) {}
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

struct Vec {
  double x = 0;
  double y = 0;
};
// A closed polygon. A shape is a list of contours filled by the even-odd rule, so a hole is
// simply a contour inside another one.
using Contour = std::vector<Vec>;
using Shape = std::vector<Contour>;

// Which pixels a shape covers: a pixel belongs to it when at least half of its 4 x 4 samples
// fall inside.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> inside;
  bool in(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           inside[static_cast<size_t>(y) * width + x];
  }
};
Mask rasterize(const Shape& shape, int width, int height);

// Distance from (x, y) to the nearest pixel that is inside `mask` (want_in) or outside it
// (!want_in), searched up to `radius` pixels away; radius + 1 when there is none that close.
// `dx`, `dy` receive the offset to that pixel.
double distance_to(const Mask& mask, int x, int y, bool want_in, int radius, int* dx = nullptr,
                   int* dy = nullptr);

// 8 x 8 ordered-dither threshold in [0, 1).
double bayer(int x, int y);
// Picks from `levels` entries (0 .. levels-1) for a value in [0, 1] with ordered dithering.
int dither_level(double value, int levels, int x, int y);

// A repeatable random value in [0, 1) for item `i` of a seed's series.
double random01(int i, uint32_t seed);
// Smooth value noise in [0, 1], repeatable for a seed.
double noise1(double x, uint32_t seed);
double noise2(double x, double y, uint32_t seed);
// Sum of `octaves` noise layers, each twice as fine and half as strong; in [0, 1].
double fractal1(double x, int octaves, uint32_t seed);
double fractal2(double x, double y, int octaves, uint32_t seed);

}  // namespace plovika::artgen
