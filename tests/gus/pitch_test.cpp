// The nearest-note search and the frequency values of the gus player.
#include <gtest/gtest.h>

#include "sound/gus/gus_pitch.h"
#include "sound/tables.h"

namespace plovika {
namespace {

TEST(GusPitch, FindNearestNoteTiesGoShortAndTheTopEndStopsAt47) {
  struct Case {
    uint16_t period;
    int note;
  } cases[] = {
      {1000, 0}, {856, 0},   // longer than the row: its first note
      {832, 1},              // as far from 856 as from 808: the shorter period
      {450, 11}, {440, 12},  // nearer 453, nearer 428
      {59, 47},              // 60 (46) is nearer, but the bisection never looks at it
      {56, 47},  {1, 47},   {0, 47},
  };
  for (const Case& c : cases) EXPECT_EQ(FindNearestNote(c.period), c.note) << c.period;
}

TEST(GusPitch, FindNearestNoteGivesEveryTabledPeriodItsOwnNote) {
  for (int i = 0; i < kNotes; ++i) {
    EXPECT_EQ(FindNearestNote(PeriodTable[i]), i) << i;
  }
}

TEST(GusPitch, FrequencyValuesRoundToNearestAndStartAtPeriod54) {
  GusFrequencyTable t;
  t.build();
  struct Case {
    uint16_t period;
    uint16_t value;
  } cases[] = {{856, 97},  {428, 194}, {214, 389}, {113, 737},
               {54, 1541}, {53, 0},    {0, 0},     {908, 92}};
  for (const Case& c : cases) EXPECT_EQ(t[c.period], c.value) << c.period;
  t.clear();
  EXPECT_EQ(t[428], 0);
}

}  // namespace
}  // namespace plovika
