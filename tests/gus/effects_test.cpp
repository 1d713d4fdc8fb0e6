// The gus player's effects, as tables of cases on the channel fields.
#include <gtest/gtest.h>

#include <vector>

#include "sound/gus/gus_pitch.h"
#include "sound/tables.h"
#include "tests/gus/sequencer_fixture.h"

namespace plovika::test {
namespace {

// Row 0: a note of `period` on sample 1 with `effect`; then the row and five effect ticks.
// Returns the field that `get` reads, after the row and after each tick.
template <typename Get>
std::vector<int> row_and_ticks(GusSequencerFixture& f, Cell row0, Get get, int ticks = 5) {
  f.put(0, 0, row0);
  std::vector<int> seen;
  for (int t = 0; t <= ticks; ++t) {
    f.tick();
    seen.push_back(get(f.ch()));
  }
  return seen;
}

int frequency(const GusChannel& c) { return c.frequency; }
int period(const GusChannel& c) { return c.period; }
int volume(const GusChannel& c) { return c.volume; }

TEST(GusEffects, ArpeggioPlaysBasePlusXThenYThenBase) {
  GusSequencerFixture f;
  auto seen = row_and_ticks(f, {428, 1, 0, 0x37}, frequency);
  uint16_t base = f.v(428), x = f.v(PeriodTable[12 + 3]), y = f.v(PeriodTable[12 + 7]);
  EXPECT_EQ(seen, (std::vector<int>{base, x, y, base, x, y}));
}

TEST(GusEffects, ArpeggioNotesPastTheRowPlayItsLastNote) {
  GusSequencerFixture f;
  f.sample(1).finetune = 15;  // the table's last row: no row follows to run into
  auto seen = row_and_ticks(f, {60, 1, 0, 0x1F}, frequency, 2);
  const uint16_t* row = &PeriodTable[15 * kNotes];
  EXPECT_EQ(seen, (std::vector<int>{f.v(row[46]), f.v(row[47]), f.v(row[47])}));
}

TEST(GusEffects, PortamentoStopsAtTheEndsOfTheFinetuneRow) {
  struct Case {
    Cell row0;
    std::vector<int> periods;
  } cases[] = {
      {{113, 1, 1, 0x20}, {111, 79, 55, 55, 55, 55}},       // row 3 ends at 55, not 113
      {{808, 1, 2, 0x20}, {791, 823, 838, 838, 838, 838}},  // and starts at 838, not 856
      {{113, 1, 0xE, 0x1F}, {96, 96, 96, 96, 96, 96}},      // E1y once, at the row
      {{808, 1, 0xE, 0x2F}, {806, 806, 806, 806, 806, 806}},
  };
  for (const Case& c : cases) {
    GusSequencerFixture f;
    f.sample(1).finetune = 3;
    auto seen = row_and_ticks(f, c.row0, period);
    EXPECT_EQ(seen, c.periods) << int{c.row0.effect} << " " << int{c.row0.parameter};
    EXPECT_EQ(f.ch().frequency, f.v(f.ch().period));
  }
}

TEST(GusEffects, VolumeSlidesAddXMinusYAndAxyPrefersX) {
  struct Case {
    Cell row0;
    std::vector<int> volumes;
  } cases[] = {
      {{0, 1, 5, 0x31}, {40, 42, 44, 46, 48, 50}},    // 5xy: x - y
      {{0, 1, 6, 0x1F}, {40, 26, 12, 0, 0, 0}},       // 6xy: x - y, not below 0
      {{0, 1, 6, 0xF0}, {40, 55, 64, 64, 64, 64}},    // nor above 64
      {{0, 1, 0xA, 0x32}, {40, 43, 46, 49, 52, 55}},  // x set: up, y ignored
      {{0, 1, 0xA, 0x0F}, {40, 25, 10, 0, 0, 0}},
      {{0, 1, 0xE, 0xA8}, {48, 48, 48, 48, 48, 48}},  // EAy and EBy once, at the row
      {{0, 1, 0xE, 0xB8}, {32, 32, 32, 32, 32, 32}},
      {{0, 1, 0xC, 0x50}, {64, 64, 64, 64, 64, 64}},
  };
  for (const Case& c : cases) {
    GusSequencerFixture f;
    EXPECT_EQ(row_and_ticks(f, c.row0, volume), c.volumes)
        << int{c.row0.effect} << int{c.row0.parameter};
  }
}

TEST(GusEffects, TonePortamentoSlidesToTheTargetWithItsMemory) {
  GusSequencerFixture f;
  f.put(0, 0, {428, 1});
  f.put(0, 1, {404, 0, 3, 0x08});
  f.put(0, 2, {0, 0, 5, 0x00});  // 5xy slides with the remembered speed
  f.put(0, 3, {428, 0, 3, 0x00});
  f.tick(7);
  std::vector<int> seen;
  for (int t = 0; t < 5; ++t, f.tick()) seen.push_back(f.ch().period);
  EXPECT_EQ(seen, (std::vector<int>{428, 420, 412, 404, 404}));
  f.tick(12);
  EXPECT_EQ(f.ch().period, 428);
  EXPECT_EQ(f.ch().frequency, f.v(428));
}

TEST(GusEffects, RetriggerOnTicksYTwoYAndSoOn) {
  struct Case {
    uint8_t parameter;
    std::vector<int> triggers;
  } cases[] = {
      {0x92, {0, 0, 2, 0, 2, 0}}, {0x91, {0, 2, 2, 2, 2, 2}}, {0x90, {0, 0, 0, 0, 0, 0}},  // never
  };
  for (const Case& c : cases) {
    GusSequencerFixture f;
    f.put(0, 0, {0, 1, 0xE, c.parameter});
    std::vector<int> seen;
    for (int t = 0; t <= 5; ++t) {
      f.tick();
      seen.push_back(f.ch().trigger == kGusTriggerNote ? 2 : 0);
      f.ch().trigger = kGusTriggerNone;  // as the update phase leaves it
    }
    EXPECT_EQ(seen, c.triggers) << int{c.parameter};
  }
}

TEST(GusEffects, NoteCutStopsThePitchAndKeepsTheVolume) {
  GusSequencerFixture f;
  auto seen = row_and_ticks(f, {428, 1, 0xE, 0xC2}, frequency);
  uint16_t v = f.v(428);
  EXPECT_EQ(seen, (std::vector<int>{v, v, 0, 0, 0, 0}));
  EXPECT_EQ(f.ch().period, 0);
  EXPECT_EQ(f.ch().volume, 40);
}

TEST(GusEffects, NoteDelayStartsAtTickYWithOrWithoutANote) {
  struct Case {
    uint16_t period;  // of row 1's cell
    uint8_t parameter;
    int start_tick;  // -1: never
    uint16_t played;
  } cases[] = {
      {214, 0xD2, 2, 214},
      {0, 0xD2, 2, 428},  // without a note: the last target again
      {214, 0xD0, -1, 428},
      {214, 0xD6, -1, 428},  // tick 0, or a tick the row never has
  };
  for (const Case& c : cases) {
    GusSequencerFixture f;
    f.put(0, 0, {428, 1});
    f.put(0, 1, {c.period, 0, 0xE, c.parameter});
    f.tick(7);
    EXPECT_EQ(f.ch().trigger, c.period ? kGusTriggerNone : kGusTriggerNote);  // row 0's note
    f.ch().trigger = kGusTriggerNone;
    int started = -1;
    for (int t = 1; t <= 5; ++t) {
      f.tick();
      if (f.ch().trigger == kGusTriggerNote && started < 0) started = t;
    }
    EXPECT_EQ(started, c.start_tick) << int{c.parameter};
    EXPECT_EQ(f.ch().period, c.played) << int{c.parameter};
    EXPECT_EQ(f.ch().frequency, f.v(c.played));
  }
}

TEST(GusEffects, SampleOffsetHasNoMemoryAndStopsBeforeTheEnd) {
  struct Case {
    uint8_t sample;
    uint8_t parameter;
    uint16_t offset;
  } cases[] = {
      {1, 0x00, 0},
      {1, 0x07, 1792},
      {1, 0x08, 1999},
      {1, 0xFF, 1999},
      // An empty sample, and a channel that never had one, have no last byte to stop on: no
      // offset, rather than one past the end that points into the next sample's memory.
      {2, 0x06, 0},
      {0, 0x06, 0},
  };
  for (const Case& c : cases) {
    GusSequencerFixture f;  // sample 1 is 2000 bytes long, sample 2 empty
    f.put(0, 0, {428, c.sample, 9, c.parameter});
    f.tick();
    EXPECT_EQ(f.ch().sample_offset, c.offset) << int{c.sample} << " " << int{c.parameter};
  }
}

TEST(GusEffects, SetPanChangesTheWantedPosition) {
  GusSequencerFixture f;
  f.ch().pan = 0x33;
  f.put(0, 0, {0, 0, 0xE, 0x8B});
  f.tick();
  EXPECT_EQ(f.ch().pan, 0x3B);
}

TEST(GusEffects, VibratoLowersThePeriodFirstAndStaysInTheRow) {
  GusSequencerFixture f;
  auto seen = row_and_ticks(f, {428, 1, 4, 0x4F}, frequency, 3);
  // Position 16, 32, 48: table entries 4, 8, 12, times depth 15 / 128, taken off the period.
  EXPECT_EQ(seen, (std::vector<int>{f.v(428), f.v(428 - 98 * 15 / 128), f.v(428 - 180 * 15 / 128),
                                    f.v(428 - 236 * 15 / 128)}));
  EXPECT_EQ(f.ch().period, 428);
  EXPECT_EQ(f.ch().vibrato_position, 48);
}

TEST(GusEffects, VibratoSecondHalfRaisesThePeriodAndClampsToTheRow) {
  GusSequencerFixture f;
  // Speed 8: positions 32, 64, 96, 128, 160; at 160 entry 8 (180) is added.
  auto seen = row_and_ticks(f, {856, 1, 4, 0x8F}, frequency);
  EXPECT_EQ(seen.back(), f.v(856));  // 856 + 21 clamps to the row's longest period
  EXPECT_EQ(seen[1], f.v(856 - 180 * 15 / 128));
}

TEST(GusEffects, VibratoMemoryKeepsSpeedAndDepthApart) {
  GusSequencerFixture f;
  f.put(0, 0, {428, 1, 4, 0x48});
  f.put(0, 1, {0, 0, 4, 0x03});  // new depth, old speed
  f.put(0, 2, {0, 0, 6, 0x00});  // both remembered
  f.tick(7);
  EXPECT_EQ(f.ch().parameter, 0x43);
  f.tick(6);
  EXPECT_EQ(f.ch().vibrato_speed, 0x40);
  EXPECT_EQ(f.ch().vibrato_depth, 3);
}

TEST(GusEffects, AfterVibratoA000RowKeepsItsPitchAndCxxRestoresThePeriods) {
  struct Case {
    Cell row1;
    bool restored;
  } cases[] = {{{0, 0, 0, 0}, false}, {{0, 0, 0xC, 0x20}, true}, {{0, 0, 0xE, 0xC0}, false}};
  for (const Case& c : cases) {
    GusSequencerFixture f;
    f.put(0, 0, {428, 1, 4, 0x4F});
    f.put(0, 1, c.row1);
    f.tick(6);
    uint16_t vibrato = f.ch().frequency;
    ASSERT_NE(vibrato, f.v(428));
    f.tick();
    EXPECT_EQ(f.ch().frequency, c.restored ? f.v(428) : vibrato) << int{c.row1.effect};
    f.tick(5);
    EXPECT_EQ(f.ch().frequency, c.restored ? f.v(428) : vibrato) << int{c.row1.effect};
  }
}

}  // namespace
}  // namespace plovika::test
