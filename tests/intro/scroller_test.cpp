// The scroll text: the bounce table, the strip fed two glyph columns per frame, the band drawn
// at its bounce row inside the cleared band area, and the walk through the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "intro/scroller.h"
#include "platform/machine.h"

namespace plovika::intro {
namespace {

// A font whose every byte tells its glyph, row and column apart, and a text of codes chosen
// by the test.
uint8_t font_byte(int code, int y, int x) {
  return static_cast<uint8_t>(1 + (code * 37 + y * 16 + x) % 254);
}

struct Fixture {
  ScrollFont font{};
  ScrollText text{};
  Fixture() {
    for (int c = 0; c < kScrollGlyphCount; ++c) {
      for (int y = 0; y < kGlyphSize; ++y) {
        for (int x = 0; x < kGlyphSize; ++x) font[c][y * kGlyphSize + x] = font_byte(c, y, x);
      }
    }
    text.fill(kScrollBlank);
  }
  Scroller scroller() { return Scroller{.source = {&font, &text}}; }
};

uint8_t strip_at(const Scroller& s, int y, int x) { return s.strip[y * kStripWidth + x]; }

TEST(BuildBounceTable, RunsFrom108To132AndIsSymmetric) {
  BounceTable table;
  BuildBounceTable(table);
  const uint8_t first_half[] = {108, 108, 108, 109, 109, 110, 110, 111, 112, 113, 114, 115,
                                116, 118, 119, 120, 122, 124, 125, 127, 129, 130, 132};
  for (int i = 0; i <= 22; ++i) EXPECT_EQ(table[i], first_half[i]) << "entry " << i;
  for (int i = 1; i <= 44; ++i) EXPECT_EQ(table[i], table[45 - i]) << "entry " << i;
  EXPECT_EQ(*std::min_element(table.begin(), table.end()), 108);
  EXPECT_EQ(*std::max_element(table.begin(), table.end()), 132);
}

TEST(BounceAdvance, CyclesThrough45Steps) {
  Fixture f;
  Scroller s = f.scroller();
  BuildBounceTable(s.bounce_table);
  std::vector<uint8_t> rows;
  for (int frame = 0; frame < 46; ++frame) {
    rows.push_back(bounce_row(s));
    bounce_advance(s);
  }
  EXPECT_EQ(rows[0], 108);
  EXPECT_EQ(rows[22], 132);
  EXPECT_EQ(rows[44], 108);
  EXPECT_EQ(rows[45], rows[0]) << "step 44 is followed by step 0";
}

TEST(ScrollStep, FirstFrameShowsTheFirstTwoColumnsOfTheFirstGlyph) {
  Fixture f;
  f.text[0] = 0x0F;  // A
  Scroller s = f.scroller();
  ScrollStep(s);
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < 318; ++x) ASSERT_EQ(strip_at(s, y, x), 0) << y << "," << x;
    EXPECT_EQ(strip_at(s, y, 318), font_byte(0x0F, y, 0));
    EXPECT_EQ(strip_at(s, y, 319), font_byte(0x0F, y, 1));
  }
  EXPECT_EQ(s.current_code, 0x0F);
}

TEST(ScrollStep, AGlyphScrollsInOverEightFramesThenTheNextCodeFollows) {
  Fixture f;
  f.text[0] = 0x01;
  f.text[1] = kScrollBlank;
  f.text[2] = 0x30;  // has no glyph: must scroll in as a blank, not read past the font
  f.text[3] = 0x2F;
  Scroller s = f.scroller();
  for (int frame = 0; frame < 8 * 4; ++frame) {
    ScrollStep(s);
    ScrollAdvance(s);
  }
  // Four glyphs of 16 columns: 1 at 256..271, blank, no-glyph blank, comma at 304..319.
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(strip_at(s, y, 256 + x), font_byte(0x01, y, x)) << y << "," << x;
      ASSERT_EQ(strip_at(s, y, 272 + x), 0);
      ASSERT_EQ(strip_at(s, y, 288 + x), 0);
      ASSERT_EQ(strip_at(s, y, 304 + x), font_byte(0x2F, y, x)) << y << "," << x;
    }
    ASSERT_EQ(strip_at(s, y, 255), 0);
  }
  EXPECT_EQ(s.position, 4);
  EXPECT_EQ(s.glyph_column, 0);
}

TEST(ScrollAdvance, ColumnsThenPositionsWrapAtTheTextEnd) {
  struct Case {
    uint16_t position;
    uint8_t column;
    uint16_t next_position;
    uint8_t next_column;
  } cases[] = {{0, 0, 0, 2},      {0, 12, 0, 14},     {0, 14, 1, 0},
               {660, 14, 661, 0}, {661, 12, 661, 14}, {661, 14, 0, 0}};
  Fixture f;
  for (const Case& c : cases) {
    Scroller s = f.scroller();
    s.position = c.position;
    s.glyph_column = c.column;
    ScrollAdvance(s);
    EXPECT_EQ(s.position, c.next_position) << c.position << "/" << int{c.column};
    EXPECT_EQ(s.glyph_column, c.next_column) << c.position << "/" << int{c.column};
  }
  // 8 frames per glyph: the whole text takes 5,296 frames to come round.
  Scroller s = f.scroller();
  int frames = 0;
  do {
    ScrollAdvance(s);
    ++frames;
  } while (s.position != 0 || s.glyph_column != 0);
  EXPECT_EQ(frames, 5296);
}

TEST(ScrollDraw, BandAtItsRowInsideTheClearedArea) {
  struct Case {
    uint8_t row;   // asked for
    int band_top;  // where the band lands
  } cases[] = {
      {108, 108},             // bounce index 0: rows 108 to 123, rows 124 to 148 cleared
      {132, 132},             // bounce index 22: rows 132 to 147, rows 108 to 131 and 148 cleared
      {120, 120}, {90, 108},  // rows outside the band area are held inside it
      {140, 133},
  };
  Fixture f;
  Scroller s = f.scroller();
  for (int i = 0; i < kStripBytes; ++i) s.strip[i] = static_cast<uint8_t>(1 + i % 200);
  auto m = std::make_unique<Machine>();
  uint8_t* frame = m->memory().at(0xA0000);
  for (const Case& c : cases) {
    std::fill(frame, frame + 0x10000, 0xEE);
    ScrollDraw(s, *m, c.row);
    for (int y = 107; y <= 149; ++y) {
      for (int x = 0; x < 320; ++x) {
        uint8_t want = 0;
        if (y < kBandTop || y > kBandBottom) {
          want = 0xEE;
        } else if (y >= c.band_top && y < c.band_top + 16) {
          want = s.strip[(y - c.band_top) * kStripWidth + x];
        }
        ASSERT_EQ(frame[320 * y + x], want)
            << "row asked " << int{c.row} << ", screen " << y << "," << x;
      }
    }
  }
}

}  // namespace
}  // namespace plovika::intro
