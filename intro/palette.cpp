/*
 * Moves colours between memory and the DAC: an index port is written first, then components pass
 * through the data port in red, green, blue order. Each fade reads the palette back once, changes
 * that copy and writes the whole of it on every step. It returns only after its last step, so a
 * colour set by other means during a fade would be overwritten.
 */
#include "intro/palette.h"

#include "intro/palette_a.h"
#include "intro/retrace.h"
#include "platform/machine.h"

namespace plovika::intro {

namespace {
constexpr uint16_t kReadIndex = 0x3C7;
constexpr uint16_t kWriteIndex = 0x3C8;
constexpr uint16_t kData = 0x3C9;
constexpr int kFadeOutSteps = 63;
constexpr int kFadeInFirstThreshold = 62;
constexpr int kFlashPasses = 64;

// One step of a fade: wait for the retrace, then show the step's palette.
void show_step(Machine& m, const Palette& palette) {
  WaitRetrace(m);
  SetPalette(m, palette);
}
}  // namespace

void SetPalette(Machine& m, const Palette& palette) {
  m.out8(kWriteIndex, 0);
  // The DAC moves on to the next entry after every third byte, so one index write serves the whole
  // table.
  for (uint8_t c : palette) m.out8(kData, c);
}

Palette GetPalette(Machine& m) {
  Palette palette;
  m.out8(kReadIndex, 0);
  for (uint8_t& c : palette) c = m.in8(kData);
  return palette;
}

void SetColor(Machine& m, uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  m.out8(kWriteIndex, index);
  m.out8(kData, r);
  m.out8(kData, g);
  m.out8(kData, b);
}

Rgb GetColor(Machine& m, uint8_t index) {
  m.out8(kReadIndex, index);
  Rgb color;
  color.r = m.in8(kData);
  color.g = m.in8(kData);
  color.b = m.in8(kData);
  return color;
}

void BlackPalette(Machine& m) { SetPalette(m, Palette{}); }

void FadeOut(Machine& m) {
  Palette palette = GetPalette(m);
  for (int step = 0; step < kFadeOutSteps; ++step) {
    for (uint8_t& c : palette) {
      if (c > 0) --c;
    }
    show_step(m, palette);
  }
}

void FadeIn(Machine& m, const Palette& target) {
  Palette palette = GetPalette(m);
  // From black, a target of 10 waits until t is 10, then rises on ten steps and arrives at t = 1.
  for (int t = kFadeInFirstThreshold; t >= 1; --t) {
    for (int i = 0; i < kPaletteBytes; ++i) {
      if (target[i] >= t && palette[i] < target[i]) ++palette[i];
    }
    show_step(m, palette);
  }
}

void FlashToWhite(Machine& m, uint8_t first, uint8_t last) {
  Palette palette = GetPalette(m);
  for (int pass = 0; pass < kFlashPasses; ++pass) {
    // Counted as int, so a `last` of 255 gives an end of 768 rather than wrapping to 0.
    for (int i = 3 * first; i < 3 * (last + 1); ++i) {
      if (palette[i] < kComponentMax) ++palette[i];
    }
    show_step(m, palette);
  }
}

void palette_switch_for_text_position(Machine& m, uint16_t position) {
  // The test is for equality, so a position that is skipped would miss its switch.
  if (position == kPaletteBPosition) SetPalette(m, kPaletteB);
  if (position == kPaletteAPosition) SetPalette(m, kPaletteA);
}

}  // namespace plovika::intro
