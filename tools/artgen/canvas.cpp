/*
 * Turns outlines into pixel masks, measures distances within them, and supplies the dithering and
 * noise used for shading. Noise is built in steps: a hash gives each whole-number grid point a
 * value, `noise1` and `noise2` blend neighbouring points, and the fractal functions add up several
 * such layers. No function keeps state between calls, so equal arguments give equal results in
 * whatever order pixels are drawn.
 */
#include "tools/artgen/canvas.h"

#include <algorithm>
#include <cmath>

namespace plovika::artgen {

namespace {

bool inside_shape(const Shape& shape, double x, double y) {
  bool in = false;
  for (const Contour& c : shape) {
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
      const Vec& a = c[i];
      const Vec& b = c[j];
      // Each edge crossed to the right of the point flips `in`. A horizontal edge fails the first
      // test, which also keeps the division from being by zero.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
  }
  return in;
}

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
               static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

double lattice(int32_t x, int32_t y, uint32_t seed) {
  return (hash(x, y, seed) & 0xFFFF) / 65535.0;
}

double smooth(double t) { return t * t * (3 - 2 * t); }

}  // namespace

Mask rasterize(const Shape& shape, int width, int height) {
  Mask m{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          hits += inside_shape(shape, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        }
      }
      m.inside[static_cast<size_t>(y) * width + x] = hits >= 8;
    }
  }
  return m;
}

double distance_to(const Mask& mask, int x, int y, bool want_in, int radius, int* dx, int* dy) {
  // Also the cut-off for the square's corners: with radius 3, offset (3, 3) is 4.24 away and is
  // not taken. When nothing is found, `dx` and `dy` stay unwritten.
  double best = radius + 1;
  for (int oy = -radius; oy <= radius; ++oy) {
    for (int ox = -radius; ox <= radius; ++ox) {
      int px = x + ox;
      int py = y + oy;
      // Positions off the picture count as outside the shape, so its border can be the nearest
      // outside pixel.
      bool in = mask.in(px, py);
      if (in != want_in) continue;
      double d = std::sqrt(static_cast<double>(ox * ox + oy * oy));
      if (d < best) {
        best = d;
        if (dx) *dx = ox;
        if (dy) *dy = oy;
      }
    }
  }
  return best;
}

double bayer(int x, int y) {
  static constexpr uint8_t kMatrix[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  return (kMatrix[y & 7][x & 7] + 0.5) / 64.0;
}

int dither_level(double value, int levels, int x, int y) {
  double v = std::clamp(value, 0.0, 1.0) * (levels - 1);
  int base = static_cast<int>(std::floor(v));
  // A value of 1 lands on the top level and must not step past it. Otherwise 0.5 with 4 levels
  // gives 1.5: level 2 on half of the matrix cells, level 1 on the rest.
  if (base >= levels - 1) return levels - 1;
  return base + (v - base > bayer(x, y) ? 1 : 0);
}

double random01(int i, uint32_t seed) { return (hash(i, 0x5EED, seed) >> 8) / 16777216.0; }

double noise1(double x, uint32_t seed) {
  // Floor, not truncation, keeps the blend continuous below zero: -0.25 lies in cell -1 at 0.75.
  double fx = std::floor(x);
  int32_t ix = static_cast<int32_t>(fx);
  double t = smooth(x - fx);
  return lattice(ix, 0, seed) * (1 - t) + lattice(ix + 1, 0, seed) * t;
}

double noise2(double x, double y, uint32_t seed) {
  double fx = std::floor(x);
  double fy = std::floor(y);
  int32_t ix = static_cast<int32_t>(fx);
  int32_t iy = static_cast<int32_t>(fy);
  double tx = smooth(x - fx);
  double ty = smooth(y - fy);
  double top = lattice(ix, iy, seed) * (1 - tx) + lattice(ix + 1, iy, seed) * tx;
  double bottom = lattice(ix, iy + 1, seed) * (1 - tx) + lattice(ix + 1, iy + 1, seed) * tx;
  return top * (1 - ty) + bottom * ty;
}

double fractal1(double x, int octaves, uint32_t seed) {
  double sum = 0;
  double weight = 1;
  double total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += noise1(x, seed + static_cast<uint32_t>(i)) * weight;
    total += weight;
    x *= 2;
    weight /= 2;
  }
  // Dividing by the weights, 1.75 for three octaves, keeps the result in [0, 1]; `octaves` must be
  // at least 1.
  return sum / total;
}

double fractal2(double x, double y, int octaves, uint32_t seed) {
  double sum = 0;
  double weight = 1;
  double total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += noise2(x, y, seed + static_cast<uint32_t>(i)) * weight;
    total += weight;
    x *= 2;
    y *= 2;
    weight /= 2;
  }
  return sum / total;
}

}  // namespace plovika::artgen
