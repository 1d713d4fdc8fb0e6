// The gus player against the emulated gus card: the clock's ticks and phases, new notes
// and samples reaching the voices, the volume table, stopping and silence.
#include <gtest/gtest.h>

#include "platform/rtc.h"
#include "sound/clock_ports.h"
#include "tests/gus/card_fixture.h"
#include "tests/gus_model/port_decoder.h"

namespace plovika::test {
namespace {

TEST(GusPlayer, TheFirstTickFallsOnThe21stClockInterrupt) {
  ModuleWriter w = with_long_sample();
  w.cell(0, 0, 0) = {428, 1};
  CardPlayer p(w);
  ASSERT_TRUE(p.player.GusStart());
  // The phase counter starts at 20 and counts the interrupts up to the first tick. The clock's
  // flag was already up, so the first interrupt comes as soon as the handler is in.
  uint16_t before_tick = p.player.phase_counter();
  for (int i = 0; i < 800 && p.player.seq().state.row == 64; ++i) {
    before_tick = p.player.phase_counter();
    p.run(kClockPeriod / 8);
  }
  EXPECT_EQ(before_tick - kGusStartPhase + 1, 21);
  EXPECT_EQ(p.player.phase_counter(), 0);
  int updates = 0;
  p.player.set_after_update([&] { ++updates; });
  p.run(10 * kSecond);  // then 50 ticks a second, every 20.48 interrupts on average
  EXPECT_NEAR(updates, 500, 1);
}

TEST(GusPlayer, TempoChangesTheTicksPerSecond) {
  ModuleWriter w = with_long_sample();
  w.cell(0, 0, 0) = {0, 0, 0xF, 255};
  CardPlayer p(w);
  ASSERT_TRUE(p.player.GusStart());
  p.run(kSecond);
  int updates = 0;
  p.player.set_after_update([&] { ++updates; });
  p.run(10 * kSecond);
  EXPECT_NEAR(updates, 1020, 1);
}

TEST(GusPlayer, NotesOfOneRowStartTogetherInTheSecondPass) {
  ModuleWriter w = with_long_sample("8CHN", 8);
  for (int k = 0; k < 8; ++k) w.cell(0, 0, k) = {56, 1};
  CardPlayer p(w);
  ASSERT_TRUE(p.player.GusStart());
  uint32_t lead = 0;
  bool seen = false;
  p.player.set_after_update([&] {
    if (seen) return;
    seen = true;
    uint32_t first = p.position(0), last = p.position(7);
    lead = first - last;
  });
  p.run(50 * kMillisecond);
  ASSERT_TRUE(seen);
  // Period 56 moves about 1.45 bytes per update of the chip (22.7 us). The second pass starts a
  // voice every 9 us; the first pass spends over 30 us on each channel with a new note, so
  // voices started there would put voice 0 some 15 bytes ahead of voice 7.
  EXPECT_LE(lead, 6u);
}

// Row 0: a note of sample `first`; row 1: `row1` on the same channel. Returns voice 0's position
// in its sample ten clock interrupts after row 1's tick, its update phase five before that.
uint32_t position_after_row_1(Cell row1, uint16_t* volume = nullptr, uint8_t first = 1) {
  ModuleWriter w = with_long_sample();
  w.cell(0, 0, 0) = {428, first, 0xC, 0x30};
  w.cell(0, 1, 0) = row1;
  CardPlayer p(w);
  EXPECT_TRUE(p.player.GusStart());
  p.run(static_cast<Time>(kClockPeriod * (21 + 6 * 20.48 + 10)));
  if (volume) *volume = p.ch(0).volume;
  return p.position(0) - p.ch(0).card_address;
}

TEST(GusPlayer, ASampleNumberAloneNamingTheSameSampleTouchesNoAddress) {
  uint16_t volume = 0;
  uint32_t plain = position_after_row_1({});
  EXPECT_EQ(position_after_row_1({0, 1}, &volume), plain);
  EXPECT_EQ(volume, 40);  // the sample's volume, through the ramp
  // With an offset as well: the offset is not applied either.
  EXPECT_EQ(position_after_row_1({0, 1, 9, 0x10}), plain);
}

TEST(GusPlayer, ASampleOffsetAloneMakesThePlayingVoiceJump) {
  uint32_t plain = position_after_row_1({});
  uint32_t jumped = position_after_row_1({0, 0, 9, 0x10});
  ASSERT_LT(plain, 2000u);  // about 8,360 bytes a second since row 0
  EXPECT_GE(jumped, 0x1000u);
  EXPECT_LT(jumped, 0x1000u + 100);  // about 5 ms since the jump
}

TEST(GusPlayer, ADifferentSampleAloneGoesOnFromThePositionReached) {
  // Sample 2 lies above sample 1 in card memory, so both directions of the change are here.
  for (uint8_t first : {uint8_t{1}, uint8_t{2}}) {
    uint8_t second = static_cast<uint8_t>(3 - first);
    uint32_t plain = position_after_row_1({}, nullptr, first);
    uint32_t changed = position_after_row_1({0, second}, nullptr, first);
    EXPECT_GT(plain, 1000u);
    EXPECT_NEAR(static_cast<double>(changed), static_cast<double>(plain), 4.0) << int{first};
  }
}

TEST(GusPlayer, AnEmptySampleWithoutANoteGetsAPositionInsideIt) {
  ModuleWriter w = with_long_sample();  // sample 3 is empty: card address 0, end 0
  w.cell(0, 0, 0) = {428, 1};
  w.cell(0, 1, 0) = {0, 3};
  gus_model::GusPortDecoder decoder(kGusPort);  // outlives the player, whose release it hears
  CardPlayer p(w);
  p.machine.bus().watch([&](const PortAccess& a) { decoder.feed(a); });
  ASSERT_TRUE(p.player.GusStart());
  p.run(static_cast<Time>(kClockPeriod * (21 + 6 * 20.48 + 10)));
  std::vector<uint16_t> positions;
  for (const gus_model::VoiceOp& op : decoder.take()) {
    if (op.voice == 0 && (op.reg == gus_reg::kCurrentHigh || op.reg == gus_reg::kCurrentLow)) {
      positions.push_back(op.value);
    }
  }
  // The note's start, then the change: measured from sample 1's start the voice had gone past
  // the new sample's end 0, which leaves it at the sample's start, not 65,535 bytes on.
  EXPECT_EQ(positions, (std::vector<uint16_t>{0, 0, 0, 0}));
}

TEST(GusPlayer, AFirstSampleWithoutANoteStartsAtItsBeginning) {
  ModuleWriter w = with_long_sample();
  w.cell(0, 0, 0) = {0, 2};  // no note and no sample before it: nothing to measure from
  CardPlayer p(w);
  ASSERT_TRUE(p.player.GusStart());
  p.run(100 * kMillisecond);
  const GusSample& s = p.player.seq().song.samples[1];
  EXPECT_EQ(p.position(0), s.card_address);  // no period yet, so the voice stands there
  p.player.card().select_voice(0);
  // The voice runs once.
  EXPECT_EQ(p.player.card().read8(gus_reg::kVoiceControl | gus_reg::kReadBit) & 0x0B, 0);
  uint32_t end_high = p.read16(0, gus_reg::kEndHigh), end_low = p.read16(0, gus_reg::kEndLow);
  EXPECT_EQ((end_high << 7) | (end_low >> 9), s.card_address + s.length);
}

TEST(GusPlayer, ChannelVolumeGoesThroughTheTableAtTheMusicVolume) {
  struct Case {
    uint8_t interface_volume;
    uint16_t card_volume;
  } cases[] = {{255, 0xEF80}, {128, 0xCFF0}, {0, 0x5000}};
  for (const Case& c : cases) {
    ModuleWriter w = with_long_sample();
    w.cell(0, 0, 0) = {428, 1, 0xC, 64};
    CardPlayer p(w);
    p.player.GusSetVolume(c.interface_volume);
    ASSERT_TRUE(p.player.GusStart());
    p.run(100 * kMillisecond);  // the ramp of the first tick, then set directly
    EXPECT_EQ(p.read16(0, gus_reg::kVolume), c.card_volume) << int{c.interface_volume};
  }
}

TEST(GusPlayer, StopLeavesTheClockOffAndIrq8MaskedWhateverWasBefore) {
  for (bool periodic_before : {false, true}) {
    ModuleWriter w = with_long_sample();
    CardPlayer p(w);
    Machine& m = p.machine;
    IsrVector bios = m.vector(kClockVector);
    set_clock_periodic(m, kClockRate1024, periodic_before);
    mask_clock_irq(m, !periodic_before);
    ASSERT_TRUE(p.player.GusStart());
    EXPECT_NE(read_clock_register(m, Rtc::kRegB) & Rtc::kPeriodicEnable, 0);
    EXPECT_EQ(m.pic().slave_mask() & 1, 0);
    p.player.GusStop();
    EXPECT_EQ(read_clock_register(m, Rtc::kRegB) & Rtc::kPeriodicEnable, 0) << periodic_before;
    EXPECT_EQ(m.pic().slave_mask() & 1, 1) << periodic_before;
    EXPECT_EQ(read_clock_register(m, Rtc::kRegA) & 0x0F, kClockRate1024);
    EXPECT_EQ(m.vector(kClockVector), bios);
    uint8_t row = static_cast<uint8_t>(p.player.seq().state.row);
    p.run(kSecond);
    EXPECT_EQ(p.player.seq().state.row, row);  // no more ticks
  }
}

// Its first position plays (64 rows at speed 6 and 50 ticks a second), then all is silent.
TEST(GusPlayer, ASongOfLengthZeroPlaysItsFirstPositionThenIsSilent) {
  ModuleWriter w = with_long_sample();
  w.song_length = 0;
  w.cell(0, 0, 0) = {428, 1, 0xC, 64};
  w.cell(0, 0, 1) = {214, 2};
  CardPlayer p(w);
  ASSERT_TRUE(p.player.GusStart());
  p.run(2 * kSecond);
  EXPECT_FALSE(p.player.seq().state.song_end);
  EXPECT_GT(p.meter.peak, 0);
  p.run(6 * kSecond);
  EXPECT_TRUE(p.player.seq().state.song_end);
  p.meter.peak = 0;
  p.run(2 * kSecond);
  EXPECT_EQ(p.meter.peak, 0);
  EXPECT_LE(p.player.seq().state.next_order, 1);
}

TEST(GusPlayer, AStartAfterAFailedLoadPlaysNothing) {
  ModuleWriter w = with_long_sample("XXXX");
  CardPlayer p(w);
  IsrVector bios = p.machine.vector(kClockVector);
  EXPECT_FALSE(p.player.GusStart());
  EXPECT_EQ(p.machine.vector(kClockVector), bios);
  p.player.GusStop();  // a stop after it gives nothing back that was not taken
  EXPECT_EQ(p.machine.vector(kClockVector), bios);
  EXPECT_EQ(p.meter.peak, 0);
}

TEST(GusPlayer, AFourChannelSongIsHeard) {
  ModuleWriter w = with_long_sample();
  w.cell(0, 0, 0) = {428, 1, 0xC, 64};
  CardPlayer p(w);
  ASSERT_TRUE(p.player.GusStart());
  p.run(kSecond / 2);
  EXPECT_GT(p.meter.peak, 1000);
}

}  // namespace
}  // namespace plovika::test
