#include "host/picture_scale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace plovika::host {

namespace {

struct Tap {
  int index;
  uint32_t weight;
};

// Output pixel o of `out_n` covers [o * in_n, (o + 1) * in_n); source pixel i covers
// [i * out_n, (i + 1) * out_n). The weights of one output pixel add up to in_n.
std::vector<std::vector<Tap>> taps(int in_n, int out_n) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(out_n));
  for (int o = 0; o < out_n; ++o) {
    int64_t lo = static_cast<int64_t>(o) * in_n, hi = lo + in_n;
    for (int64_t i = lo / out_n; i * out_n < hi; ++i) {
      int64_t a = std::max(lo, i * out_n), b = std::min(hi, (i + 1) * out_n);
      if (b > a) taps[o].push_back({static_cast<int>(i), static_cast<uint32_t>(b - a)});
    }
  }
  return taps;
}

}  // namespace

void scale_area(const Picture& in, int width, int height, Picture& out) {
  out.width = width;
  out.height = height;
  out.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0) return;
  const auto across = taps(in.width, width);
  const auto down = taps(in.height, height);
  // Rows first: sums of weight x value, each row's weights adding up to in.width.
  std::vector<uint32_t> rows(static_cast<size_t>(in.height) * width * 3);
  for (int y = 0; y < in.height; ++y) {
    const uint8_t* src = &in.rgb[static_cast<size_t>(y) * in.width * 3];
    uint32_t* dst = &rows[static_cast<size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      for (const Tap& t : across[x]) {
        for (int c = 0; c < 3; ++c) dst[3 * x + c] += t.weight * src[3 * t.index + c];
      }
    }
  }
  const uint64_t total = static_cast<uint64_t>(in.width) * in.height;
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = &out.rgb[static_cast<size_t>(y) * width * 3];
    for (int x = 0; x < width * 3; ++x) {
      uint64_t sum = 0;
      for (const Tap& t : down[y]) sum += static_cast<uint64_t>(t.weight) * rows[static_cast<size_t>(t.index) * width * 3 + x];
      dst[x] = static_cast<uint8_t>((sum + total / 2) / total);
    }
  }
}

}  // namespace plovika::host
