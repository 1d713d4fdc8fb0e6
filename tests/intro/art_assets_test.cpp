// The intro's own colours and glyphs: palette A's fire ramps and reserved entries, palette B's
// blues, the scroll font's shapes as the scroller relies on them, and the title's moon as a
// 4:3 display shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "formats/palette_ranges.h"
#include "formats/tail_layout.h"
#include "intro/palette_a.h"
#include "intro/scroll_assets.h"
#include "tests/support/intro_exe.h"

namespace plovika::intro {
namespace {

Rgb entry(const Palette& p, int i) { return {p[3 * i], p[3 * i + 1], p[3 * i + 2]}; }

TEST(PaletteA, FireRampsRunAsDescribed) {
  struct Ramp {
    int first, last;
    Rgb from, to;
  } ramps[] = {
      {1, 31, {11, 3, 0}, {63, 31, 0}},
      {32, 47, {63, 33, 0}, {63, 63, 0}},
      {48, 95, {63, 62, 0}, {63, 31, 0}},
      {96, 189, {62, 30, 0}, {0, 0, 0}},
  };
  EXPECT_EQ(entry(kPaletteA, 0), (Rgb{0, 0, 0}));
  for (const Ramp& ramp : ramps) {
    EXPECT_EQ(entry(kPaletteA, ramp.first), ramp.from) << ramp.first;
    EXPECT_EQ(entry(kPaletteA, ramp.last), ramp.to) << ramp.last;
    bool rising = ramp.first < 48;
    for (int i = ramp.first + 1; i <= ramp.last; ++i) {
      Rgb a = entry(kPaletteA, i - 1);
      Rgb b = entry(kPaletteA, i);
      EXPECT_EQ(b.b, 0) << i;
      if (rising) {
        EXPECT_GE(b.r, a.r) << i;
        EXPECT_GT(b.g + b.r, a.g + a.r) << i;
      } else {
        EXPECT_LE(b.r, a.r) << i;
        EXPECT_LE(b.g, a.g) << i;
      }
    }
  }
  for (int i = 33; i <= 47; ++i) EXPECT_EQ(kPaletteA[3 * i + 1] - kPaletteA[3 * i - 2], 2) << i;
}

TEST(PaletteA, ReservedEntriesAndDesignedOnes) {
  using namespace formats;
  EXPECT_EQ(entry(kPaletteA, kNearWhiteEntry), (Rgb{62, 62, 63}));
  for (int i = kCaptionBRun.first; i <= kCaptionBRun.last; ++i) {
    EXPECT_EQ(entry(kPaletteA, i), (Rgb{0, 0, 0})) << i;
  }
  for (int i = kUnusedRun.first; i <= kUnusedRun.last; ++i) {
    EXPECT_EQ(entry(kPaletteA, i), (Rgb{0, 0, 0})) << i;
  }
  // Every colour the logo, the captions and the font draw with is visible on black, the
  // outlines (195, 196, 227) darker than anything they surround.
  const int outlines[] = {kLogoOutlineEntry, kCaptionAOutlineEntry, kScrollFontRun.first};
  for (int i = kLogoOutlineEntry; i <= kScrollFontRun.last; ++i) {
    Rgb c = entry(kPaletteA, i);
    EXPECT_GT(c.r + c.g + c.b, 0) << i;
    EXPECT_TRUE(c.r <= 63 && c.g <= 63 && c.b <= 63) << i;
    bool outline = std::find(std::begin(outlines), std::end(outlines), i) != std::end(outlines);
    if (!outline) {
      for (int o : outlines) {
        Rgb d = entry(kPaletteA, o);
        EXPECT_GT(c.r + c.g + c.b, d.r + d.g + d.b) << i << " against outline " << o;
      }
    }
  }
}

TEST(PaletteB, DiffersOnlyInCaptionBsFourBlues) {
  const Rgb blues[4] = {{34, 47, 60}, {26, 40, 60}, {19, 33, 60}, {12, 25, 60}};
  for (int i = 0; i < 256; ++i) {
    if (formats::kCaptionBRun.holds(i)) {
      EXPECT_EQ(entry(kPaletteB, i), blues[i - formats::kCaptionBRun.first]) << i;
    } else {
      EXPECT_EQ(entry(kPaletteB, i), entry(kPaletteA, i)) << i;
    }
  }
}

// The bounding box of a glyph's letter pixels (outline excluded).
struct Box {
  int left = 16, top = 16, right = -1, bottom = -1;
};

Box ink_box(int code) {
  Box b;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t v = kScrollFont[code][16 * y + x];
      if (v < 0xE4) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

TEST(ScrollFont, EveryGlyphIsOutlinedAndShadedFromTopToBottom) {
  for (int code = 0; code < kScrollGlyphCount; ++code) {
    const auto& g = kScrollFont[code];
    Box box = ink_box(code);
    ASSERT_GE(box.right, box.left) << "glyph " << code << " is empty";
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        uint8_t v = g[16 * y + x];
        if (v < 0xE4) continue;
        // Colours never get lighter further down: each row's entry is at least the one above.
        if (y > 0 && g[16 * (y - 1) + x] >= 0xE4) {
          EXPECT_GE(v, g[16 * (y - 1) + x]) << code;
        }
        // A letter pixel never touches the background: the outline is all around.
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          int nx = x + dx;
          int ny = y + dy;
          ASSERT_TRUE(nx >= 0 && ny >= 0 && nx < 16 && ny < 16)
              << "glyph " << code << " at the cell edge";
          EXPECT_NE(g[16 * ny + nx], 0) << "glyph " << code << " at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(ScrollFont, LowFullStopSitsLowerAndFurtherRight) {
  Box low = ink_box(0x0C);
  Box stop = ink_box(0x2E);
  EXPECT_GT(low.bottom, stop.bottom);
  EXPECT_GT(low.left, stop.left);
  EXPECT_EQ(low.right - low.left, stop.right - stop.left);  // the same dot, only moved
}

// The title's pixels as the build packed them into the data tail at the end of PLOVIKA.EXE.
std::vector<uint8_t> title_pixels() {
  std::ifstream in(test_support::kIntroExe, std::ios::binary);
  std::vector<uint8_t> exe{std::istreambuf_iterator<char>(in), {}};
  if (exe.size() < static_cast<size_t>(formats::kTailBytes)) return {};
  const auto first = exe.end() - formats::kTailBytes + formats::kTitleOffset +
                     formats::kPictureHeaderBytes;
  return {first, first + formats::pixel_bytes(formats::kTitleSize)};
}

TEST(TitlePicture, TheMoonIsRoundOnA43Display) {
  std::vector<uint8_t> pixels = title_pixels();
  ASSERT_FALSE(pixels.empty()) << "no data tail in " << test_support::kIntroExe;
  const int w = formats::kTitleSize.width;
  const int h = formats::kTitleSize.height;
  // The moon is the largest patch of its four colours (entries 11 to 14); a star is a dot or
  // a small cross of two of them.
  auto moonlit = [&](int i) { return pixels[i] >= 11 && pixels[i] <= 14; };
  std::vector<bool> seen(pixels.size());
  Box moon;
  int moon_size = 0;
  for (int start = 0; start < w * h; ++start) {
    if (seen[start] || !moonlit(start)) continue;
    Box b{w, h, -1, -1};
    int size = 0;
    std::vector<int> todo{start};
    seen[start] = true;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      ++size;
      const int x = i % w, y = i / w;
      b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
      for (int n : {x > 0 ? i - 1 : -1, x < w - 1 ? i + 1 : -1, i - w, i + w}) {
        if (n >= 0 && n < w * h && !seen[n] && moonlit(n)) {
          seen[n] = true;
          todo.push_back(n);
        }
      }
    }
    if (size > moon_size) moon = b, moon_size = size;
  }
  // 320 x 200 pixels fill a 4:3 display, so a pixel shows 6/5 as tall as it is wide.
  const double across = moon.right - moon.left + 1;
  const double down = (moon.bottom - moon.top + 1) * 1.2;
  EXPECT_NEAR(across / down, 1.0, 0.03) << across << " pixels across, " << down / 1.2 << " down";
  EXPECT_GT(across, 40) << "a moon, not a star";
}

}  // namespace
}  // namespace plovika::intro
