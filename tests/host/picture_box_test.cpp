// The picture's 4:3 box in the window, for whole-multiple and fit scaling.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/picture_box.h"

namespace plovika::host {
namespace {

TEST(PictureBox, SizesAndPlacesTheBoxForEachWindow) {
  struct Case {
    int w, h;
    bool fit;
    ScreenRect box;
  } cases[] = {
      // Whole multiples of 320 x 240, as large as fit, centred.
      {960, 720, false, {0, 0, 960, 720}},
      {640, 480, false, {0, 0, 640, 480}},
      {1000, 800, false, {20, 40, 960, 720}},
      {1366, 768, false, {203, 24, 960, 720}},
      {1920, 1080, false, {320, 60, 1280, 960}},
      {2560, 1440, false, {320, 0, 1920, 1440}},
      {800, 1280, false, {80, 400, 640, 480}},
      // Smaller than one unit: the largest 4:3 box instead.
      {319, 240, false, {0, 0, 319, 239}},
      {300, 200, false, {17, 0, 266, 200}},
      // Fit: the largest 4:3 box, bars only on one side.
      {960, 720, true, {0, 0, 960, 720}},
      {1000, 800, true, {0, 25, 1000, 750}},
      {1366, 768, true, {171, 0, 1024, 768}},
      {1920, 1080, true, {240, 0, 1440, 1080}},
      {800, 1280, true, {0, 340, 800, 600}},
      // A window with no room at all still gets a pixel.
      {0, 0, false, {0, 0, 1, 1}},
      {0, 0, true, {0, 0, 1, 1}},
      {1, 1, false, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    ScreenRect b = picture_box(c.w, c.h, c.fit);
    EXPECT_EQ(b, c.box) << c.w << " x " << c.h << (c.fit ? " fit" : "") << ": got " << b.x << ","
                        << b.y << " " << b.w << " x " << b.h;
  }
}

// Across many window sizes: inside the window, centred, 4:3 to the pixel, whole multiples
// when asked for and there is room, and touching two opposite edges when fitting.
TEST(PictureBox, EveryWindowSizeGetsACentredFourByThreeBox) {
  for (int w = 16; w <= 2000; w += 37) {
    for (int h = 16; h <= 1500; h += 29) {
      for (bool fit : {false, true}) {
        ScreenRect b = picture_box(w, h, fit);
        SCOPED_TRACE(::testing::Message() << w << " x " << h << (fit ? " fit" : ""));
        ASSERT_GE(b.x, 0);
        ASSERT_GE(b.y, 0);
        ASSERT_LE(b.x + b.w, w);
        ASSERT_LE(b.y + b.h, h);
        EXPECT_LE(std::abs((w - b.w) - 2 * b.x), 1);
        EXPECT_LE(std::abs((h - b.h) - 2 * b.y), 1);
        EXPECT_LT(std::abs(b.w * 3 - b.h * 4), 4);
        const bool whole = !fit && w >= kBoxUnitW && h >= kBoxUnitH;
        if (whole) {
          EXPECT_EQ(b.w % kBoxUnitW, 0);
          EXPECT_EQ(b.w / kBoxUnitW * kBoxUnitH, b.h);
          EXPECT_TRUE(w - b.w < kBoxUnitW || h - b.h < kBoxUnitH) << "a larger multiple fits";
        } else {
          EXPECT_TRUE(b.w == w || b.h == h);
        }
      }
    }
  }
}

}  // namespace
}  // namespace plovika::host
