// The window's texture: the picture as XRGB inside a frame that repeats its edge pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/window_picture.h"

namespace plovika::host {
namespace {

// Every pixel different, so a shifted row or column shows.
Picture numbered(int w, int h) {
  Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  for (size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = static_cast<uint8_t>(i * 7 + 1);
  return p;
}

TEST(FramedPicture, EachTexelIsTheNearestPicturePixelInXrgb) {
  struct Case {
    int w, h, pitch;
  } cases[] = {{1, 1, 3}, {3, 2, 5}, {2, 3, 9}, {320, 200, 322}, {720, 400, 730}};
  for (const Case& c : cases) {
    const Picture p = numbered(c.w, c.h);
    const uint32_t kUntouched = 0x12345678u;
    std::vector<uint32_t> out(static_cast<size_t>(c.pitch) * (c.h + 2), kUntouched);
    fill_framed(p, out.data(), c.pitch);
    for (int y = 0; y < c.h + 2; ++y) {
      for (int x = 0; x < c.pitch; ++x) {
        const uint32_t got = out[static_cast<size_t>(y) * c.pitch + x];
        if (x >= c.w + 2) {  // past the row, in the pitch's padding
          ASSERT_EQ(got, kUntouched) << c.w << "x" << c.h << " at " << x << "," << y;
          continue;
        }
        const int sx = std::clamp(x - 1, 0, c.w - 1);
        const int sy = std::clamp(y - 1, 0, c.h - 1);
        const uint8_t* rgb = &p.rgb[(static_cast<size_t>(sy) * c.w + sx) * 3];
        const uint32_t want = 0xff000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
        ASSERT_EQ(got, want) << c.w << "x" << c.h << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace plovika::host
