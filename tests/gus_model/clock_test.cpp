// The model's clock handler and voice phases: when ticks and phases fall, and the card voice
// operations of new notes, sample changes, offsets and silence, in the player's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sound/gus/gus_card.h"
#include "tests/gus_model/model_rig.h"

namespace plovika::gus_model {
namespace {

using namespace gus_reg;

// True if at least one operation went to one of the given registers, whatever the voice or value.
// Callers narrow the list to one voice first, and mostly use it to prove that a write did not
// happen.
bool touches(const VoiceOps& ops, std::initializer_list<uint16_t> regs) {
  return std::any_of(ops.begin(), ops.end(), [&](const VoiceOp& op) {
    return std::find(regs.begin(), regs.end(), op.reg) != regs.end();
  });
}

TEST(Clock, TicksAndPhasesFallOnTheirInterrupts) {
  ModelRig rig(with_sample());
  std::vector<int> ticks;
  std::vector<int> ramp_downs;
  std::vector<int> updates;
  for (int n = 1; n <= 1024 + 5; ++n) {
    Phase p = rig.model.clock_interrupt();
    if (p == Phase::kTick && n <= 1024) ticks.push_back(n);
    if (p == Phase::kRampDown) ramp_downs.push_back(n);
    if (p == Phase::kUpdate) updates.push_back(n);
  }
  ASSERT_EQ(ticks.size(), 50u);  // 20.48 interrupts a tick
  EXPECT_EQ(std::vector<int>(ticks.begin(), ticks.begin() + 5),
            (std::vector<int>{21, 41, 62, 82, 103}));
  // These sizes are asserted, not just expected, because the loop below indexes all three lists
  // with one counter.
  ASSERT_EQ(ramp_downs.size(), ticks.size());
  ASSERT_EQ(updates.size(), ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ramp_downs[i], ticks[i] + 4);
    EXPECT_EQ(updates[i], ticks[i] + 5);
  }
}

// Pins the start's whole operation list, so an extra write or a pan sent before its voice is
// selected fails too. All fourteen voices are set, not just those the module's channels use.
TEST(Clock, StartSetsThePansOfAllFourteenVoices) {
  test::ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {0, 0, 0, 0};
  ModelRig rig(w);
  VoiceOps expected;
  for (uint8_t v = 0; v < 14; ++v) {
    expected.push_back({v, kSelect, v});
    expected.push_back({v, kPan, kPanTable[v]});
  }
  rig.model.GusStart();
  EXPECT_EQ(rig.model.ops(), expected);
  EXPECT_EQ(rig.ch(1).pan, 0xCC);
  EXPECT_EQ(rig.model.phase_counter(), 20);
}

TEST(Clock, NewNotesGetTheirVoicesAndStartInOneSecondPass) {
  test::ModuleWriter w;
  w.sample(1) = {.words = 500, .volume = 64};  // at 0
  w.sample(2) = {
      .words = 16, .volume = 32, .loop_start_words = 2, .loop_length_words = 8};  // at 1024
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  w.cell(0, 0, 2) = {214, 2, 0, 0};
  ModelRig rig(w);
  rig.run_to(Phase::kTick);
  rig.run_to(Phase::kRampDown);
  // The ramp-down phase comes one interrupt before the update and takes the voice down to level
  // 0x50 before its address changes. Nothing has sounded yet, so the ramp starts and ends at 0x50.
  // Voice 1 has no new note and is left alone.
  EXPECT_EQ(on_voice(rig.model.ops(), 0), (VoiceOps{{0, kRampControl, 3},
                                                    {0, kRampStart, 0x50},
                                                    {0, kRampEnd, 0x50},
                                                    {0, kRampControl, 0x40}}));
  EXPECT_TRUE(on_voice(rig.model.ops(), 1).empty());
  // The update phase is the interrupt right after the ramp-down, so a single step reaches it. The
  // list then holds that interrupt's operations only. For sample 1 the end is byte 1000: the high
  // part is 1000 >> 7 = 7, and the remaining 104 bytes shifted left by 9 give 0xD000.
  rig.model.clock_interrupt();
  const VoiceOps& ops = rig.model.ops();
  // clang-format off
  VoiceOps first_pass_0 = {{0, kVoiceControl, 3},  {0, kCurrentHigh, 0},    {0, kCurrentLow, 0},
                           {0, kEndHigh, 7},       {0, kEndLow, 0xD000},    {0, kLoopStartHigh, 0},
                           {0, kLoopStartLow, 0},  {0, kVoiceControl, 3},   {0, kRampControl, 3},
                           {0, kRampStart, 0x50},  {0, kRampEnd, 0xEF},     {0, kRampControl, 0},
                           {0, kFrequency, rig.freq(428)}};
  // Sample 2 loops from byte 4 to byte 20: its end is the loop's end.
  VoiceOps first_pass_2 = {{2, kVoiceControl, 3},  {2, kCurrentHigh, 8},    {2, kCurrentLow, 0},
                           {2, kEndHigh, 8},       {2, kEndLow, 20 << 9},   {2, kLoopStartHigh, 8},
                           {2, kLoopStartLow, 4 << 9}, {2, kVoiceControl, 3}, {2, kRampControl, 3},
                           {2, kRampStart, 0x50},  {2, kRampEnd, 0xDF},     {2, kRampControl, 0},
                           // clang-format on
                           {2, kFrequency, rig.freq(214)}};
  // A channel without a note still gets its ramp stopped, the silent volume 0x5000 and frequency 0
  // in the first pass; in the second pass it is only selected.
  VoiceOps idle_1 = {{1, kRampControl, 3}, {1, kVolume, 0x5000}, {1, kFrequency, 0}};
  VoiceOps expected = {{0, kSelect, 0}};
  expected.insert(expected.end(), first_pass_0.begin(), first_pass_0.end());
  expected.push_back({1, kSelect, 1});
  expected.insert(expected.end(), idle_1.begin(), idle_1.end());
  expected.push_back({2, kSelect, 2});
  expected.insert(expected.end(), first_pass_2.begin(), first_pass_2.end());
  expected.push_back({3, kSelect, 3});
  expected.insert(expected.end(), {{3, kRampControl, 3}, {3, kVolume, 0x5000}, {3, kFrequency, 0}});
  // The second pass starts both voices together: once, and looped.
  expected.insert(expected.end(), {{0, kSelect, 0},
                                   {0, kVoiceControl, 0},
                                   {1, kSelect, 1},
                                   {2, kSelect, 2},
                                   {2, kVoiceControl, 8},
                                   {3, kSelect, 3}});
  EXPECT_EQ(ops, expected) << describe(ops);
  // The update phase uses up the trigger, so the same note is not started again at the next tick.
  EXPECT_EQ(rig.ch(0).trigger, kGusTriggerNone);
  EXPECT_EQ(rig.model.phase_counter(), 16);
}

// Both samples are 1000 bytes long but differ in volume and address, so a test can tell from the
// written values which one was used.
test::ModuleWriter two_samples() {
  test::ModuleWriter w;
  w.sample(1) = {.words = 500, .volume = 64};
  w.sample(2) = {.words = 500, .volume = 48};  // at card address 1024
  return w;
}

// Row 0 plays sample 1 at volume 16 on channel 0, row 1 holds `cell` there, at a row a tick;
// the rig stands after row 0's update phase.
std::unique_ptr<ModelRig> second_row(test::Cell cell) {
  test::ModuleWriter w = two_samples();
  w.cell(0, 0, 0) = {428, 1, 0xC, 0x10};
  w.cell(0, 1, 0) = cell;
  // Speed 1 comes from channel 1 so that channel 0's cell stays free for the case under test. With
  // it each tick reads a row, and the next update phase belongs to row 1.
  w.cell(0, 0, 1) = {0, 0, 0xF, 1};
  auto rig = std::make_unique<ModelRig>(w);
  rig->ticks(1);
  return rig;
}

// The exact list shows that naming the current sample again only reloads its volume: no position,
// end, loop or voice control write interrupts the running voice. 0xCE is the ramp level of volume
// 16 and 0xEF that of volume 64.
TEST(Clock, ASampleNumberAloneNamingTheSameSampleTouchesNoAddress) {
  auto rig = second_row({0, 1, 0, 0});
  VoiceOps ops = on_voice(rig->update(), 0);
  // The volume goes back up from 16 to the sample's 64, through the ramp.
  EXPECT_EQ(ops, (VoiceOps{{0, kRampControl, 3},
                           {0, kRampStart, 0xCE},
                           {0, kRampEnd, 0xEF},
                           {0, kRampControl, 0},
                           {0, kFrequency, rig->freq(428)}}))
      << describe(ops);
}

TEST(Clock, ANewSampleWithoutANoteGoesOnWhereTheOldOneWas) {
  auto rig = second_row({0, 2, 0, 0});
  // The voice reads back at byte 300 of sample 1 (with fraction bits in the low part).
  const auto low = static_cast<uint16_t>(300 << 9 | 0x1F);
  // The high register gives 300 >> 7 = 2 and the low one holds the remaining 44 bytes from bit 9
  // up, so the model has to put 2 * 128 + 44 back together as 300. The 0x1F below is a fraction
  // that must not reach the new address.
  rig->model.set_reader([&](uint8_t, uint8_t reg) -> uint16_t {
    return reg == (kCurrentHigh | kReadBit) ? 300 >> 7 : low;
  });
  VoiceOps ops = on_voice(rig->update(), 0);
  // The byte offset into the old sample is carried over to the new one: 1024 + 300 = 1324, written
  // as high part 10 and 44 << 9. The end is that of sample 2, byte 2024.
  uint32_t at = 1024 + 300;
  uint32_t end = 1024 + 1000;
  VoiceOps expected = {{0, kCurrentHigh | kReadBit, 300 >> 7},
                       {0, kCurrentLow | kReadBit, low},
                       {0, kCurrentHigh, static_cast<uint16_t>(at >> 7)},
                       {0, kCurrentLow, static_cast<uint16_t>(at << 9)},
                       {0, kEndHigh, static_cast<uint16_t>(end >> 7)},
                       {0, kEndLow, static_cast<uint16_t>(end << 9)},
                       {0, kLoopStartHigh, 1024 >> 7},
                       {0, kLoopStartLow, 0},
                       {0, kVoiceControl, 0}};
  ASSERT_GE(ops.size(), expected.size()) << describe(ops);
  // Only the first nine operations are pinned, as the volume and frequency writes that follow are
  // not this test's concern. Their order matters: the position is read before it is overwritten,
  // and the model writes it ahead of the end and loop start.
  EXPECT_EQ(VoiceOps(ops.begin(), ops.begin() + 9), expected) << describe(ops);
  EXPECT_EQ(rig->ch(0).sample_offset, 0);  // cleared after the update phase
}

TEST(Clock, AnOffsetAloneMakesThePlayingVoiceJump) {
  // Parameter 2 means 2 * 256 = 512 bytes into sample 1, which lies at address 0, so the high part
  // is 4 and the low part 0.
  VoiceOps jump = on_voice(second_row({0, 0, 9, 2})->update(), 0);
  ASSERT_GE(jump.size(), 2u);
  EXPECT_EQ(VoiceOps(jump.begin(), jump.begin() + 2),
            (VoiceOps{{0, kCurrentHigh, 512 >> 7}, {0, kCurrentLow, 0}}));
  // The voice is moved while it runs: a voice control write would restart or stop it, and its end
  // has not changed.
  EXPECT_FALSE(touches(jump, {kVoiceControl, kEndHigh})) << describe(jump);
  // With the channel's own sample number the offset is not applied.
  VoiceOps same = on_voice(second_row({0, 1, 9, 2})->update(), 0);
  EXPECT_FALSE(touches(same, {kCurrentHigh, kCurrentLow})) << describe(same);
}

// Its first position plays (64 rows at speed 6: 7.68 seconds), then all is silent.
TEST(Clock, ASongOfLengthZeroIsSilentAfterItsFirstPosition) {
  test::ModuleWriter w = with_sample();
  w.song_length = 0;
  // A note on each row keeps the channel triggering, so if the song wrongly went on or repeated,
  // the silent part below would hear it.
  for (int r = 0; r < 64; ++r) w.cell(0, r, 0) = {428, 1, 0, 0};
  ModelRig rig(w);
  // An operation counts as loud if it sets a nonzero frequency, a volume other than 0x5000 or a
  // ramp that ends anywhere but at 0x50. Those silent values are the ones an idle voice is given.
  auto loud = [](const VoiceOp& op) {
    return (op.reg == kFrequency && op.value != 0) || (op.reg == kVolume && op.value != 0x5000) ||
           (op.reg == kRampEnd && op.value != 0x50);
  };
  // Without this flag the test would also pass if the model had been silent from the beginning.
  bool heard = false;
  // Seven seconds stay inside the first position's 7.68, so the song must not have ended at any
  // update phase here.
  for (int n = 0; n < 7 * 1024; ++n) {
    if (rig.model.clock_interrupt() != Phase::kUpdate) continue;
    EXPECT_FALSE(rig.model.song_state().song_end);
    for (const VoiceOp& op : rig.model.ops()) heard = heard || loud(op);
  }
  EXPECT_TRUE(heard);
  for (int n = 0; n < 5 * 1024; ++n) {
    Phase p = rig.model.clock_interrupt();
    // The clock carries on from second 7. Skipping one more second passes the end at 7.68, and
    // from second 8 to 12 each update phase must be silent.
    if (n < 1024 || p != Phase::kUpdate) continue;
    EXPECT_TRUE(rig.model.song_state().song_end);
    EXPECT_EQ(rig.model.song_state().next_order, 0);
    for (const VoiceOp& op : rig.model.ops()) EXPECT_FALSE(loud(op)) << describe(op);
  }
}

// The tag is not one the loader accepts. After the failed load the clock may still be run, but no
// tick comes, which run_to reports as -1.
TEST(Clock, AFailedLoadPlaysNothing) {
  test::ModuleWriter w("6CHX", 6);
  ModelRig rig(w);
  EXPECT_FALSE(rig.loaded);
  EXPECT_TRUE(rig.model.ops().empty());
  EXPECT_EQ(rig.run_to(Phase::kTick), -1);
}

}  // namespace
}  // namespace plovika::gus_model
