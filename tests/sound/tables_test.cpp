// The pitch tables and the lookups in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sound/tables.h"

namespace plovika {
namespace {

TEST(PeriodTable, RowsKeepTheirShape) {
  for (uint8_t f = 0; f < kFinetunes; ++f) {
    for (int i = 1; i < kNotes; ++i) {
      EXPECT_LT(period_at(f, i), period_at(f, i - 1)) << "row " << f << " entry " << i;
    }
    // The fourth octave is the third halved, rounded down.
    for (int i = 36; i < kNotes; ++i) {
      EXPECT_EQ(period_at(f, i), period_at(f, i - 12) / 2) << "row " << f << " entry " << i;
    }
  }
  // Finetune -8 is finetune 0 one semitone down.
  for (int i = 0; i + 1 < kNotes; ++i) EXPECT_EQ(period_at(8, i + 1), period_at(0, i));
  EXPECT_EQ(*std::min_element(PeriodTable.begin(), PeriodTable.end()), 54);
  EXPECT_EQ(*std::max_element(PeriodTable.begin(), PeriodTable.end()), 907);
  EXPECT_EQ(period_at(0, 0), 856);
  EXPECT_EQ(period_at(15, 25), 203);
  EXPECT_EQ(period_at(12, 10), 494);
}

TEST(VibratoTable, IsHalfASine) {
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(VibratoTable[i], static_cast<int>(std::floor(255 * std::sin(M_PI * i / 32)))) << i;
  }
}

TEST(FindNote, FirstEntryAtOrBelow) {
  struct Case {
    uint16_t period;
    int note;
  } cases[] = {{450, 12}, {453, 11}, {428, 12}, {1000, 0}, {856, 0}, {56, 47}, {55, 48}, {0, 48}};
  for (const Case& c : cases) EXPECT_EQ(find_note(0, c.period), c.note) << c.period;
}

TEST(NotePeriod, TheCodeIsPlayedInTheChannelsFinetuneRow) {
  EXPECT_EQ(note_period(0, 25), 428);
  EXPECT_EQ(note_period(1, 25), 425);
  EXPECT_EQ(note_period(8, 25), 453);
  // Note code 97 (a period below every entry) plays the row's last note.
  EXPECT_EQ(note_period(0, 97), 56);
  EXPECT_EQ(note_period(15, 97), 57);
}

TEST(PeriodAt, RunsIntoTheNextRowButNotOffTheTable) {
  EXPECT_EQ(period_at(0, 48), period_at(1, 0));
  EXPECT_EQ(period_at(15, 47 + 15), 57);
}

TEST(Step, FromPeriodAtTheDefaultRate) {
  uint32_t k = step_constant(22222);
  EXPECT_EQ(k, 41236u);
  EXPECT_EQ(step_constant(22000), 41652u);
  struct Case {
    uint16_t period, step;
  } cases[] = {{428, 96}, {214, 192}, {113, 364}, {856, 48}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(step_from_period(k, c.period), c.step) << c.period;
  EXPECT_EQ(step_from_period(step_constant(4000), 0), 0);
  // Rates that would overflow the 16-bit step, or none at all, do not fault.
  EXPECT_EQ(step_from_period(step_constant(100), 54), 0xFFFF);
  EXPECT_EQ(step_from_period(step_constant(0), 428), 0);
}

}  // namespace
}  // namespace plovika
