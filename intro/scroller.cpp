#include "intro/scroller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "intro/video_memory.h"

namespace plovika::intro {

namespace {
constexpr int kStep = 2;  // pixels per frame
constexpr uint8_t kLastGlyphColumn = kGlyphSize - kStep;
constexpr uint8_t kLowestRow = kBandBottom + 1 - kGlyphSize;  // 133: the band's last line on 148

// The glyph of `code`, or none for a blank. A code without a glyph scrolls in as a blank
// rather than reading past the font.
const uint8_t* glyph_of(const ScrollSource& source, uint8_t code) {
  if (code >= kScrollGlyphCount) return nullptr;
  return (*source.font)[code].data();
}
}  // namespace

void BuildBounceTable(BounceTable& table) {
  for (int i = kBounceSteps - 1; i >= 0; --i) {
    double height = std::abs(25.0 * std::cos(i * std::numbers::pi / kBounceSteps));
    // Rounds halves up; the epsilon keeps the two exact halves (steps 15 and 30, 12.5 each)
    // from landing on different sides of the half through floating-point noise, so the table
    // stays symmetric with 120 in both.
    auto rounded = static_cast<int>(std::floor(height + 0.5 + 1e-9));
    table[i] = static_cast<uint8_t>(133 - rounded);
  }
}

uint8_t bounce_row(const Scroller& s) { return s.bounce_table[s.bounce_index % kBounceSteps]; }

void bounce_advance(Scroller& s) {
  s.bounce_index = s.bounce_index < kBounceSteps - 1 ? static_cast<uint8_t>(s.bounce_index + 1) : 0;
}

void ScrollStep(Scroller& s) {
  for (int y = 0; y < kGlyphSize; ++y) {
    uint8_t* row = s.strip.data() + y * kStripWidth;
    std::memmove(row, row + kStep, kStripWidth - kStep);
  }
  if (s.glyph_column == 0) {
    s.current_code = s.position < kScrollTextLength ? (*s.source.text)[s.position] : kScrollBlank;
  }
  const uint8_t* glyph = glyph_of(s.source, s.current_code);
  // Even columns only, so the pair never runs past the glyph's row.
  int column = s.glyph_column & kLastGlyphColumn;
  for (int y = 0; y < kGlyphSize; ++y) {
    uint8_t* edge = s.strip.data() + y * kStripWidth + kStripWidth - kStep;
    if (glyph) {
      std::memcpy(edge, glyph + y * kGlyphSize + column, kStep);
    } else {
      std::memset(edge, 0, kStep);
    }
  }
}

void ScrollDraw(const Scroller& s, Machine& m, uint8_t row) {
  row = std::clamp(row, kBandTop, kLowestRow);
  uint8_t* frame = frame_buffer(m);
  uint8_t* band_end = frame + (kBandBottom + 1) * kScreenWidth;
  uint8_t* strip_at = frame + row * kScreenWidth;
  uint8_t* below = strip_at + kStripBytes;
  std::memset(frame + kBandTop * kScreenWidth, 0, strip_at - (frame + kBandTop * kScreenWidth));
  std::memcpy(strip_at, s.strip.data(), kStripBytes);
  std::memset(below, 0, band_end - below);
}

void ScrollAdvance(Scroller& s) {
  if (s.glyph_column < kLastGlyphColumn) {
    s.glyph_column = static_cast<uint8_t>(s.glyph_column + kStep);
    return;
  }
  s.glyph_column = 0;
  s.position = s.position < kScrollTextLength - 1 ? static_cast<uint16_t>(s.position + 1) : 0;
}

}  // namespace plovika::intro
