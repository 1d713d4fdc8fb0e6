// The scroll text: a 16-pixel band of large letters that moves two pixels to the left each
// frame and bounces on top of the fire once every 45 frames. The band is built in an
// off-screen strip, one pair of glyph columns per frame, and copied to the screen at the row
// the bounce table gives for the frame.
#pragma once

#include <array>
#include <cstdint>

#include "intro/scroll_assets.h"

namespace plovika {
class Machine;
}

namespace plovika::intro {

inline constexpr int kGlyphSize = 16;  // 16 rows of 16 colour indices
inline constexpr int kStripWidth = 320;
inline constexpr int kStripBytes = kGlyphSize * kStripWidth;
inline constexpr int kBounceSteps = 45;
// The band area: screen rows 108 to 148, cleared around the band each frame.
inline constexpr uint8_t kBandTop = 108;
inline constexpr uint8_t kBandBottom = 148;

using ScrollStrip = std::array<uint8_t, kStripBytes>;
using BounceTable = std::array<uint8_t, kBounceSteps>;

// The glyphs and the text the band shows: the intro's own unless a test brings others.
struct ScrollSource {
  const ScrollFont* font = &kScrollFont;
  const ScrollText* text = &kScrollText;
};

struct Scroller {
  ScrollSource source;
  ScrollStrip strip{};
  BounceTable bounce_table{};
  uint8_t bounce_index = 0;  // 0 to 44
  uint16_t position = 0;     // text position, 0 to 661
  uint8_t glyph_column = 0;  // next glyph column to feed in: 0, 2, ..., 14
  uint8_t current_code = 0;  // the code being scrolled in
};

// Row of the band's top line for each bounce step: 133 - |round(25 cos(i pi / 45))|, from 108
// (highest) to 132 (lowest), symmetric around the sharp turn at steps 22 and 23.
void BuildBounceTable(BounceTable& table);

// The band's row for this frame: the bounce table's entry for the bounce index.
uint8_t bounce_row(const Scroller& s);
// The next bounce step: 0 to 44, then 0 again.
void bounce_advance(Scroller& s);

// Shifts the strip two pixels to the left and puts the next two glyph columns of the current
// code at its right edge (16 columns of background for a blank).
void ScrollStep(Scroller& s);

// Copies the strip to the screen with its top at `row` and clears the rest of the band area,
// rows 108 to 148. A row that would leave the band area is held inside it.
void ScrollDraw(const Scroller& s, Machine& m, uint8_t row);

// The glyph column moves on by two; after the last pair the text position moves on by one,
// from the text's end back to its start.
void ScrollAdvance(Scroller& s);

}  // namespace plovika::intro
