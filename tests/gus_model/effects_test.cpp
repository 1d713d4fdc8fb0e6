// The model's row and tick actions, as tables on the channel fields tick by tick: the cases
// where this player's own sequencer parts from the other engine's.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sound/tables.h"
#include "tests/gus_model/model_rig.h"

namespace plovika::gus_model {
namespace {

// Channel 0 right after each of the first `n` ticks (tick 0 reads row 0), before the update
// phase clears its trigger.
std::vector<GusChannel> after_ticks(const test::ModuleWriter& w, int n) {
  ModelRig rig(w);
  std::vector<GusChannel> out;
  for (int i = 0; i < n; ++i) {
    rig.run_to(Phase::kTick);
    out.push_back(rig.ch(0));
    rig.run_to(Phase::kUpdate);
  }
  return out;
}

template <typename T>
std::vector<int> field_of(const std::vector<GusChannel>& ticks, T GusChannel::*field,
                          int from = 0) {
  std::vector<int> out;
  for (size_t i = from; i < ticks.size(); ++i) out.push_back(ticks[i].*field);
  return out;
}

std::vector<int> freqs(std::initializer_list<uint16_t> periods) {
  FrequencyTable v = build_gus_frequency_table();
  std::vector<int> out;
  for (uint16_t p : periods) out.push_back(v[p]);
  return out;
}

// Row 0 holds `first` on channel 0, row 1 `second`; sample 1 has `finetune`.
test::ModuleWriter two_rows(test::Cell first, test::Cell second = {}, uint8_t finetune = 0) {
  test::ModuleWriter w = with_sample();
  w.sample(1).finetune = finetune;
  w.cell(0, 0, 0) = first;
  w.cell(0, 1, 0) = second;
  return w;
}

TEST(Effects, ANoteTakesItsPeriodFromTheSamplesFinetuneRow) {
  auto t = after_ticks(two_rows({428, 1, 0, 0}, {}, 1), 1);
  EXPECT_EQ(t[0].period, 425);
  EXPECT_EQ(t[0].frequency, freqs({425})[0]);
  EXPECT_EQ(t[0].trigger, kGusTriggerNote);
  EXPECT_EQ(t[0].finetune_row, 48);
}

TEST(Effects, ArpeggioPlaysXThenYThenTheBaseAndStopsAtTheLastNote) {
  auto up = after_ticks(two_rows({428, 1, 0, 0x37}), 6);
  EXPECT_EQ(field_of(up, &GusChannel::frequency), freqs({428, 360, 285, 428, 360, 285}));
  // 60 is note 46: both x = 15 and y = 1 reach past note 47 and play it.
  auto top = after_ticks(two_rows({60, 1, 0, 0xF1}), 6);
  EXPECT_EQ(field_of(top, &GusChannel::frequency), freqs({60, 56, 56, 60, 56, 56}));
}

TEST(Effects, SlidesStopAtTheEndsOfTheFinetuneRow) {
  // Finetune -8: the row runs from 907 down to 60; 113 is note 35 there, 120.
  auto down = after_ticks(two_rows({113, 1, 1, 0x20}, {}, 8), 6);
  EXPECT_EQ(field_of(down, &GusChannel::period), (std::vector<int>{120, 88, 60, 60, 60, 60}));
  auto up = after_ticks(two_rows({808, 1, 2, 0x20}, {}, 8), 4);
  EXPECT_EQ(field_of(up, &GusChannel::period), (std::vector<int>{856, 888, 907, 907}));
  auto fine_down = after_ticks(two_rows({62, 1, 0xE, 0x1F}, {}, 8), 2);
  EXPECT_EQ(fine_down[0].period, 60);
  EXPECT_EQ(fine_down[0].frequency, freqs({60})[0]);
  auto fine_up = after_ticks(two_rows({856, 1, 0xE, 0x2F}, {}, 8), 1);
  EXPECT_EQ(fine_up[0].period, 907);
  // A slide up by 0 still keeps its bound: after a cut the period 0 is lifted to the row's
  // shortest, by 100 and by E10 alike.
  for (test::Cell slide : {test::Cell{0, 0, 1, 0x00}, test::Cell{0, 0, 0xE, 0x10}}) {
    auto cut = after_ticks(two_rows({428, 1, 0xE, 0xC1}, slide), 8);
    EXPECT_EQ(cut[5].period, 0);
    EXPECT_EQ(cut[7].period, 56) << int{slide.effect};
  }
}

TEST(Effects, VolumeSlidesGoByXMinusYAndAxyPutsXFirst) {
  struct Case {
    uint8_t effect;
    uint8_t parameter;
    std::vector<int> volumes;
  };
  for (const Case& c :
       {Case{5, 0x31, {40, 42, 44, 46, 48, 50}}, Case{6, 0x14, {40, 37, 34, 31, 28, 25}},
        Case{0xA, 0x21, {40, 42, 44, 46, 48, 50}}, Case{0xA, 0x0F, {40, 25, 10, 0, 0, 0}},
        Case{6, 0xF0, {40, 55, 64, 64, 64, 64}}}) {
    auto t = after_ticks(two_rows({428, 1, c.effect, c.parameter}), 6);
    EXPECT_EQ(field_of(t, &GusChannel::volume), c.volumes)
        << int{c.effect} << " " << int{c.parameter};
  }
}

TEST(Effects, RetriggerNoteCutAndNoteDelayActOnTheirTicks) {
  struct Case {
    test::Cell second;
    std::vector<int> triggers;  // ticks 6..11: row 1 and its five ticks
    std::vector<int> periods;
  };
  for (const Case& c : {
           // E92 restarts on ticks 2 and 4; E90 never.
           Case{{428, 0, 0xE, 0x92}, {2, 0, 2, 0, 2, 0}, {428, 428, 428, 428, 428, 428}},
           Case{{428, 0, 0xE, 0x90}, {2, 0, 0, 0, 0, 0}, {428, 428, 428, 428, 428, 428}},
           // EC2 stops the pitch on tick 2.
           Case{{0, 0, 0xE, 0xC2}, {0, 0, 0, 0, 0, 0}, {214, 214, 0, 0, 0, 0}},
           // ED2 with a note waits for tick 2; without one it replays the last note.
           Case{{428, 0, 0xE, 0xD2}, {0, 0, 2, 0, 0, 0}, {214, 214, 428, 428, 428, 428}},
           Case{{0, 0, 0xE, 0xD2}, {0, 0, 2, 0, 0, 0}, {214, 214, 214, 214, 214, 214}},
           Case{{428, 0, 0xE, 0xD0}, {0, 0, 0, 0, 0, 0}, {214, 214, 214, 214, 214, 214}},
       }) {
    auto t = after_ticks(two_rows({214, 1, 0, 0}, c.second), 12);
    EXPECT_EQ(field_of(t, &GusChannel::trigger, 6), c.triggers) << int{c.second.parameter};
    EXPECT_EQ(field_of(t, &GusChannel::period, 6), c.periods) << int{c.second.parameter};
    EXPECT_EQ(t[11].volume, 40);
  }
}

TEST(Effects, SampleOffsetHasNoMemoryAndStopsBeforeTheEnd) {
  struct Case {
    uint8_t parameter;
    int offset;
  };
  for (Case c : {Case{0x02, 512}, {0x05, 999}, {0x00, 0}}) {
    auto t = after_ticks(two_rows({428, 1, 9, 0x03}, {428, 0, 9, c.parameter}), 7);
    EXPECT_EQ(t[6].sample_offset, c.offset) << int{c.parameter};
  }
}

TEST(Effects, ToneportamentoOnlySetsTheTargetAtItsRow) {
  auto t = after_ticks(two_rows({428, 1, 0, 0}, {214, 0, 3, 0x40}), 12);
  EXPECT_EQ(t[6].trigger, kGusTriggerNone);
  EXPECT_EQ(t[6].portamento_target, 214);
  EXPECT_EQ(t[6].frequency, freqs({428})[0]);
  EXPECT_EQ(field_of(t, &GusChannel::period, 6), (std::vector<int>{428, 364, 300, 236, 214, 214}));
  // 300 again takes the speed from memory.
  auto again = after_ticks(two_rows({428, 1, 3, 0x40}, {214, 0, 3, 0x00}), 7);
  EXPECT_EQ(again[6].parameter, 0x40);
}

TEST(Effects, VibratoFrequencyStaysUntilARowSetsThePeriodsAgain) {
  auto plain = after_ticks(two_rows({428, 1, 4, 0x48}, {0, 0, 0, 0}), 7);
  // Advanced before use: position 16, 98 * 8 / 128 = 6 below the period in the first half.
  EXPECT_EQ(plain[1].frequency, freqs({422})[0]);
  EXPECT_EQ(plain[1].period, 428);
  EXPECT_EQ(plain[6].frequency, plain[5].frequency);
  EXPECT_NE(plain[6].frequency, freqs({428})[0]);
  auto volume = after_ticks(two_rows({428, 1, 4, 0x48}, {0, 0, 0xC, 0x20}), 7);
  EXPECT_EQ(volume[6].frequency, freqs({428})[0]);
  // 4x0 and 40y keep the other half from memory.
  auto memory = after_ticks(two_rows({428, 1, 4, 0x48}, {0, 0, 4, 0x03}), 7);
  EXPECT_EQ(memory[6].parameter, 0x43);
  EXPECT_EQ(memory[6].vibrato_speed, 0x40);
}

TEST(Effects, SpeedOneRunsNoTickAction) {
  test::ModuleWriter w = two_rows({428, 1, 0xA, 0x0F});
  w.cell(0, 0, 1) = {0, 0, 0xF, 1};
  auto t = after_ticks(w, 3);
  EXPECT_EQ(field_of(t, &GusChannel::volume), (std::vector<int>{40, 40, 40}));
  EXPECT_EQ(field_of(t, &GusChannel::ticks_in_row), (std::vector<int>{0, 0, 0}));
}

// The song state right after the row step that follows `jump` on row 2 of position 0, in a
// song of 16 positions that play pattern 1 after the first.
GusSongState after_jump(test::Cell jump) {
  test::ModuleWriter w = with_sample();
  w.song_length = 16;
  for (int pos = 1; pos < 16; ++pos) w.orders[pos] = 1;
  w.set_pattern_count(2);
  w.cell(0, 0, 0) = {0, 0, 0xF, 1};
  w.cell(0, 2, 1) = jump;
  ModelRig rig(w);
  rig.ticks(4);
  return rig.model.song_state();
}

TEST(Effects, BreaksAndJumpsChangeThePositionAtTheNextRow) {
  struct Case {
    test::Cell jump;
    int row_after;  // the row the next row step reads
    int next_order;
  };
  // D5F names row 65, which starts the position at row 0; D99 is taken as D63, row 63; B10
  // past the song's 16 positions goes on at position 0.
  for (Case c : {Case{{0, 0, 0xD, 0x15}, 16, 2}, Case{{0, 0, 0xD, 0x5F}, 1, 2},
                 Case{{0, 0, 0xD, 0x99}, 64, 2}, Case{{0, 0, 0xB, 0x10}, 1, 1},
                 Case{{0, 0, 0xB, 0x05}, 1, 6}}) {
    GusSongState s = after_jump(c.jump);
    EXPECT_EQ(s.row, c.row_after) << int{c.jump.effect} << " " << int{c.jump.parameter};
    EXPECT_EQ(s.next_order, c.next_order) << int{c.jump.effect} << " " << int{c.jump.parameter};
    EXPECT_FALSE(s.song_end);
  }
}

}  // namespace
}  // namespace plovika::gus_model
