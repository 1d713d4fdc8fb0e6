// The model's pitch and volume tables and its tempo: the nearest-note search, the card's
// frequency values, the ticks per second of Fxx and the card volume of a full channel.
#include <gtest/gtest.h>

#include "tests/gus_model/model_rig.h"
#include "tests/gus_model/model_tables.h"

namespace plovika::gus_model {
namespace {

TEST(Tables, FindNearestNoteFollowsTheBinarySearch) {
  struct Case {
    uint16_t period;
    int note;
  };
  // 832 lies halfway between 856 and 808; 59 gives the last note although 60 is nearer.
  // clang-format off
  for (Case c : {Case{1000, 0}, {856, 0}, {832, 1}, {450, 11}, {440, 12}, {59, 47}, {56, 47},
                 {0, 47}, {907, 0}, {60, 46}}) {
    // clang-format on
    EXPECT_EQ(FindNearestNote(c.period), c.note) << c.period;
  }
}

TEST(Tables, FrequencyValuesRoundToTheNearest) {
  FrequencyTable v = build_gus_frequency_table();
  struct Case {
    uint16_t period;
    uint16_t value;
  };
  // clang-format off
  for (Case c : {Case{856, 97}, {428, 194}, {214, 389}, {113, 737}, {54, 1541}, {53, 0},
                 {0, 0}, {908, 92}}) {
    // clang-format on
    EXPECT_EQ(v[c.period], c.value) << c.period;
  }
}

// Ticks between the first and the ninth second of play, with Fxx on the first row.
int ticks_in_eight_seconds(uint8_t tempo) {
  test::ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {0, 0, 0xF, tempo};
  ModelRig rig(w);
  for (int i = 0; i < 1024; ++i) rig.model.clock_interrupt();
  int ticks = 0;
  for (int i = 0; i < 8 * 1024; ++i) ticks += rig.model.clock_interrupt() == Phase::kTick;
  return ticks;
}

TEST(Tables, TempoGivesTwoFifthsOfItsValueInTicksPerSecond) {
  struct Case {
    uint8_t tempo;
    int per_second;
  };
  for (Case c : {Case{125, 50}, {150, 60}, {255, 102}, {32, 12}}) {
    EXPECT_NEAR(ticks_in_eight_seconds(c.tempo), 8 * c.per_second, 1) << int{c.tempo};
  }
}

TEST(Tables, AFullChannelPlaysBelowTheTablesLastEntry) {
  test::ModuleWriter w;
  w.sample(1) = {.words = 500, .volume = 64};
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  struct Case {
    uint8_t interface_volume;
    uint16_t ramp_end;
  };
  for (Case c : {Case{255, 0xEF}, {128, 0xCF}}) {
    ModelRig rig(w);
    rig.model.GusSetVolume(c.interface_volume);
    VoiceOps ops = on_voice(rig.update(), 0);
    EXPECT_NE(std::find(ops.begin(), ops.end(), VoiceOp{0, 0x08, c.ramp_end}), ops.end())
        << describe(ops);
  }
}

}  // namespace
}  // namespace plovika::gus_model
