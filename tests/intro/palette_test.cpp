// The palette routines through the DAC ports, and the fades step by step as each retrace
// shows them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects_fixture.h"
#include "intro/palette.h"
#include "intro/palette_a.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika::intro {
namespace {

using testing::RetraceRecorder;

Palette filled(uint8_t v) {
  Palette p;
  p.fill(v);
  return p;
}

// Reads the DAC through the machine's VGA object, not through GetPalette, so the fades and
// SetPalette are checked without relying on the read-back routine of the same module.
Palette dac_now(Machine& m) {
  Palette p;
  for (int i = 0; i < 256; ++i) {
    auto rgb = m.vga().dac(static_cast<uint8_t>(i));
    for (int c = 0; c < 3; ++c) p[3 * i + c] = rgb[c];
  }
  return p;
}

// Runs `fade` and returns the palette after each of its steps (entry 0: before the first),
// as the DAC holds it at the start of each retrace, and at the end.
std::vector<Palette> palettes_of_fade(Machine& m, const std::function<void()>& fade) {
  std::vector<Palette> steps;
  // Each snapshot is taken at the start of a retrace, before the fade writes its next step, so the
  // first holds the starting palette.
  RetraceRecorder recorder([&](uint64_t) { steps.push_back(dac_now(m)); });
  m.attach_host(&recorder);
  fade();
  // The recorder is a local that the machine knows by pointer, so it must be detached before this
  // function returns.
  m.attach_host(nullptr);
  // No retrace follows the last write within the fade, so this extra snapshot catches it. A fade
  // of n retraces therefore gives n + 1 entries.
  steps.push_back(dac_now(m));
  return steps;
}

TEST(PaletteRoutines, ReadBackWhatWasWritten) {
  auto m = std::make_unique<Machine>();
  Palette p;
  // 5 and 64 share no factor, so 64 consecutive bytes take 64 different values, and a shifted or
  // swapped byte shows up. The modulus also keeps each value within the DAC's six bits.
  for (int i = 0; i < kPaletteBytes; ++i) p[i] = static_cast<uint8_t>((i * 5 + 3) % 64);
  SetPalette(*m, p);
  EXPECT_EQ(GetPalette(*m), p);
  EXPECT_EQ(dac_now(*m), p);
  SetColor(*m, 200, 1, 2, 3);
  EXPECT_EQ(GetColor(*m, 200), (Rgb{1, 2, 3}));
  // Entry 199 starts at byte 3 * 199 = 597. It must still hold the pattern, which shows that
  // SetColor touched entry 200 alone on this side.
  EXPECT_EQ(GetColor(*m, 199), (Rgb{p[597], p[598], p[599]}));
  BlackPalette(*m);
  EXPECT_EQ(GetPalette(*m), Palette{});
}

TEST(FadeIn, EveryColourArrivesInTheLastStep) {
  struct Case {
    uint8_t target;
    int first_rising_step;  // steps before it leave the component at 0
    uint8_t final;
  } cases[] = {{63, 1, 62}, {62, 1, 62}, {10, 53, 10}, {1, 62, 1}, {0, 63, 0}};
  for (const Case& c : cases) {
    auto m = std::make_unique<Machine>();
    BlackPalette(*m);
    uint64_t before = m->vga().retrace_count();
    auto steps = palettes_of_fade(*m, [&] { FadeIn(*m, filled(c.target)); });
    EXPECT_EQ(m->vga().retrace_count() - before, 62u);
    ASSERT_EQ(steps.size(), 63u);
    for (int s = 0; s <= 62; ++s) {
      // A component waits until the steps left equal its target, then rises by one per step.
      // Target 10 starts at step 53, stands at 57 - 53 + 1 = 5 at step 57 and reaches 10 at step
      // 62. Target 63 has only 62 steps and stops at 62.
      int want = s < c.first_rising_step ? 0 : std::min<int>(s - c.first_rising_step + 1, c.final);
      ASSERT_EQ(steps[s], filled(static_cast<uint8_t>(want)))
          << "target " << int{c.target} << ", step " << s;
    }
  }
}

TEST(FadeIn, StartsFromTheCurrentPalette) {
  auto m = std::make_unique<Machine>();
  Palette start = filled(0);
  start[0] = 40;  // above its target: stays
  start[1] = 20;  // below: rises from where it is
  SetPalette(*m, start);
  Palette target = filled(30);
  FadeIn(*m, target);
  Palette end = GetPalette(*m);
  EXPECT_EQ(end[0], 40);
  EXPECT_EQ(end[1], 30);
  EXPECT_EQ(end[2], 30);
}

TEST(FadeOut, SixtyThreeStepsToBlackFromAnyPalette) {
  struct Case {
    uint8_t start;
  } cases[] = {{63}, {0}, {20}};
  for (const Case& c : cases) {
    auto m = std::make_unique<Machine>();
    SetPalette(*m, filled(c.start));
    uint64_t before = m->vga().retrace_count();
    auto steps = palettes_of_fade(*m, [&] { FadeOut(*m); });
    EXPECT_EQ(m->vga().retrace_count() - before, 63u) << "from " << int{c.start};
    ASSERT_EQ(steps.size(), 64u);
    for (int s = 0; s <= 63; ++s) {
      // A start of 20 is black from step 20 on, yet the fade still runs all 63 retraces, as it
      // does from a black palette.
      ASSERT_EQ(steps[s], filled(static_cast<uint8_t>(std::max(0, c.start - s))))
          << int{c.start} << ", step " << s;
    }
  }
}

TEST(FlashToWhite, RaisesOnlyItsEntries) {
  auto m = std::make_unique<Machine>();
  Palette start;
  for (int i = 0; i < kPaletteBytes; ++i) start[i] = static_cast<uint8_t>(i % 64);
  SetPalette(*m, start);
  uint64_t before = m->vga().retrace_count();
  auto steps = palettes_of_fade(*m, [&] { FlashToWhite(*m, 0, 55); });
  EXPECT_EQ(m->vga().retrace_count() - before, 64u);
  ASSERT_EQ(steps.size(), 65u);
  for (int s = 0; s <= 64; ++s) {
    for (int i = 0; i < kPaletteBytes; ++i) {
      // Entries 0 to 55 are bytes 0 to 167. Byte 0 starts at 0 and is full at step 63, so step 64
      // changes nothing; byte 168 starts at 40 and stays there.
      int want = i < 3 * 56 ? std::min(63, start[i] + s) : start[i];
      ASSERT_EQ(steps[s][i], want) << "step " << s << ", byte " << i;
    }
  }
}

TEST(PaletteSwitchForTextPosition, PaletteBShowsForItsWindowOfPositions) {
  auto m = std::make_unique<Machine>();
  SetPalette(*m, kPaletteA);
  struct Case {
    uint16_t position;
    const Palette* after;
  } cases[] = {{0, &kPaletteA},   {330, &kPaletteA}, {331, &kPaletteB}, {332, &kPaletteB},
               {355, &kPaletteB}, {356, &kPaletteA}, {357, &kPaletteA}, {661, &kPaletteA}};
  // The cases share one machine and run in rising order, so each starts from the palette the one
  // before it left.
  for (const Case& c : cases) {
    palette_switch_for_text_position(*m, c.position);
    EXPECT_EQ(dac_now(*m), *c.after) << "position " << c.position;
  }
  // Caption B's colours differ, and only they.
  for (int i = 0; i < kPaletteBytes; ++i) {
    // The equality works both ways: each of bytes 573 to 584 must differ, and no other byte may.
    EXPECT_EQ(kPaletteA[i] != kPaletteB[i], i >= 3 * 191 && i < 3 * 195) << "byte " << i;
  }
}

}  // namespace
}  // namespace plovika::intro
