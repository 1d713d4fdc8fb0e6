// The intro's own scroll text and font as the scroller shows them.
#include <gtest/gtest.h>

#include <algorithm>

#include "intro/scroller.h"

namespace plovika::intro {
namespace {

TEST(ScrollStep, IntroTextEndsInBlanksThatEmptyTheBand) {
  Scroller s;
  for (uint8_t code : *s.source.text) {
    EXPECT_TRUE(code < kScrollGlyphCount || code == kScrollBlank) << int{code};
  }
  for (int i = kScrollTextLength - 28; i < kScrollTextLength; ++i) {
    EXPECT_EQ((*s.source.text)[i], kScrollBlank) << i;
  }
  EXPECT_NE((*s.source.text)[kScrollTextLength - 29], kScrollBlank) << "exactly 28 trailing blanks";
  // One full pass: the band is empty when the text starts again.
  bool shown = false;
  for (int frame = 0; frame < 5296; ++frame) {
    ScrollStep(s);
    ScrollAdvance(s);
    shown = shown || std::any_of(s.strip.begin(), s.strip.end(), [](uint8_t b) { return b; });
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(s.position, 0);
  EXPECT_TRUE(std::all_of(s.strip.begin(), s.strip.end(), [](uint8_t b) { return b == 0; }));
}

TEST(ScrollStep, IntroFontUsesTheFontColours) {
  for (int c = 0; c < kScrollGlyphCount; ++c) {
    for (uint8_t v : kScrollFont[c]) {
      EXPECT_TRUE(v == 0 || (v >= 0xE3 && v <= 0xED)) << "glyph " << c << ": colour " << int{v};
    }
  }
}

}  // namespace
}  // namespace plovika::intro
