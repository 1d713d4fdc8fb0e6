// The Sound Blaster player against the emulated PC: failed resets that leave the machine alone,
// settings it refuses, each card type's commands, and a whole start-play-stop on both cards.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/dma.h"
#include "tests/sb/sb_rig.h"

namespace plovika {
namespace {

using sbtest::PortSpy;
using sbtest::Rig;

test::ModuleWriter square_song() {
  test::ModuleWriter w;
  w.sample(1) = sbtest::square_sample();
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  return w;
}

// The machine state that a failed start must leave alone.
struct Untouched {
  explicit Untouched(Machine& m)
      : clock(m.vector(0x70)),
        card(m.vector(0x0F)),
        master(m.pic().master_mask()),
        slave(m.pic().slave_mask()) {}
  bool operator==(const Untouched&) const = default;
  IsrVector clock, card;
  uint8_t master, slave;
};

TEST(SbStart, FailedResetLeavesVectorsAndMasksAlone) {
  struct Case {
    const char* what;
    bool fake;       // a device at the port that answers the reset wrongly
    uint8_t status;  // its 2xE
    uint8_t data;    // its 2xA
  } cases[] = {
      {"no card", false, 0, 0},
      {"wrong byte", true, 0xFF, 0x55},
      {"no data-available bit", true, 0x7F, 0xAA},
  };
  for (const Case& c : cases) {
    Rig rig(square_song(), kCardNone, kCardSb);
    ASSERT_TRUE(rig.loaded);
    std::unique_ptr<PortSpy> fake;
    if (c.fake) {
      fake = std::make_unique<PortSpy>(rig.m, 0x224, 0x22E, [&](uint16_t port) {
        return port == 0x22E ? c.status : port == 0x22A ? c.data : uint8_t{0xFF};
      });
    }
    Untouched before(rig.m);
    EXPECT_FALSE(rig.p.SbStart()) << c.what;
    EXPECT_FALSE(rig.p.installed()) << c.what;
    EXPECT_TRUE(Untouched(rig.m) == before) << c.what;
    rig.p.SbStop();
    EXPECT_TRUE(Untouched(rig.m) == before) << c.what;
  }
}

TEST(SbStart, RefusesWhatItCannotPlayWithoutTouchingAnything) {
  struct Case {
    const char* what;
    uint8_t dma, irq;
    uint16_t rate;
    uint8_t card;
  } cases[] = {
      {"16-bit DMA channel", 5, 7, 22000, kCardSbPro},
      {"second interrupt controller", 1, 10, 22000, kCardSb},
      {"ring larger than the output area", 1, 7, 30000, kCardSb},
      {"time constant does not fit", 1, 7, 3000, kCardSb},
      {"no rate", 1, 7, 0, kCardSb},
      {"unknown card type", 1, 7, 22000, 4},
  };
  for (const Case& c : cases) {
    Rig rig(square_song(), kCardSbPro, kCardSbPro);
    rig.p.SbInit(0x220, c.dma, c.rate, c.irq, c.card);
    Time before = rig.m.now();
    EXPECT_FALSE(rig.p.SbStart()) << c.what;
    EXPECT_EQ(rig.m.now(), before) << c.what;
  }
  Rig unloaded(square_song(), kCardSbPro, kCardSbPro);
  unloaded.loaded = SbLoad(unloaded.p.seq(), "MISSING.MOD", -100);
  EXPECT_FALSE(unloaded.p.SbStart());
}

TEST(SbStart, EachCardTypeSendsOnlyItsOwnCommands) {
  struct Case {
    SoundCard model;
    uint8_t card;
    std::vector<uint8_t> used, never;
  } cases[] = {
      {kCardSb, kCardSb, {0x14, 0xD0, 0xD3, 0xD1, 0x40}, {0x48, 0x91}},
      {kCardSbPro, kCardSbPro, {0x48, 0x91, 0xD1, 0x40}, {0x14, 0xD0}},
  };
  for (const Case& c : cases) {
    Rig rig(square_song(), c.model, c.card);
    Untouched before(rig.m);
    rig.play(3.5);  // past the end of the first 65,536-byte transfer
    SoundBlaster& sb = *rig.m.sound_blaster();
    EXPECT_GE(sb.blocks_ended(), 1u);
    EXPECT_TRUE(sb.transfer_running());  // the card's interrupt started the next one
    rig.p.SbStop();
    for (uint8_t b : c.used) EXPECT_GT(sb.command_count(b), 0u) << std::hex << int{b};
    for (uint8_t b : c.never) EXPECT_EQ(sb.byte_count(b), 0u) << std::hex << int{b};

    // Left as the stop promises: the card reset at full volume with its speaker on, the
    // clock's interrupt off and both lines masked, the old vectors back.
    EXPECT_FALSE(sb.transfer_running());
    EXPECT_TRUE(sb.speaker_on());
    if (c.card == kCardSbPro) {
      EXPECT_EQ(sb.mixer_register(0x22), 0xFF);
      EXPECT_EQ(sb.mixer_register(0x02), 0xFF);
      EXPECT_EQ(sb.mixer_register(0x0E), 0x02);
    }
    EXPECT_EQ(rig.m.vector(0x70), before.clock);
    EXPECT_EQ(rig.m.vector(0x0F), before.card);
    EXPECT_TRUE(rig.m.pic().slave_mask() & 0x01);
    EXPECT_TRUE(rig.m.pic().master_mask() & 0x80);
    rig.m.out8(0x70, 0x0B);
    EXPECT_EQ(rig.m.in8(0x71) & 0x70, 0);
    EXPECT_FALSE(rig.p.installed());
  }
}

TEST(SbStart, ProgramsTheCardAndTheRingForTheRate) {
  struct Case {
    SoundCard model;
    uint8_t card;
    uint16_t rate;
    uint8_t time_constant;
    uint16_t ring_size;
  } cases[] = {
      {kCardSb, kCardSb, 22222, 211, 6944},
      {kCardSbPro, kCardSbPro, 22000, 234, 6352},
  };
  for (const Case& c : cases) {
    Rig rig(square_song(), c.model, c.card, c.rate);
    ASSERT_TRUE(rig.p.SbStart());
    EXPECT_EQ(rig.p.time_constant(), c.time_constant);
    EXPECT_EQ(rig.m.sound_blaster()->time_constant(), c.time_constant);  // what the DSP got
    EXPECT_EQ(rig.p.mixer().ring_size, c.ring_size);
    EXPECT_EQ(rig.m.dma().current_count(1), c.ring_size - 1);  // the card has not begun
    EXPECT_EQ(rig.m.dma().physical_address(1),
              linear(rig.p.seq().song.mix_segment, rig.p.mixer().ring_start));
    EXPECT_EQ(rig.m.sound_blaster()->stereo_output(), c.card == kCardSbPro);
    rig.p.SbStop();
  }
}

TEST(SbStart, TheFirstTickStartsTheCard) {
  Rig rig(square_song(), kCardSb, kCardSb);
  ASSERT_TRUE(rig.p.SbStart());
  EXPECT_EQ(rig.p.seq().player_state, kPlayerStarted);
  EXPECT_FALSE(rig.m.sound_blaster()->transfer_running());
  // Pre-roll: three ticks of 429 bytes, in whole steps.
  EXPECT_EQ(rig.p.mixer().write_position - rig.p.mixer().ring_start, 3 * 428);
  Time start = rig.m.now();
  while (!rig.m.sound_blaster()->transfer_running()) rig.m.advance(10 * kMicrosecond);
  EXPECT_LE(rig.m.now() - start, kSecond / 1024 + 200 * kMicrosecond);
  EXPECT_EQ(rig.p.seq().player_state, kPlayerRunning);
  EXPECT_EQ(rig.p.mixer().write_position - rig.p.mixer().ring_start, 4 * 428);
  rig.p.SbStop();
}

TEST(SbStart, TicksComeEveryTickDivisorClockInterrupts) {
  struct Case {
    uint8_t tempo;  // 0: no tempo command, the start's divisor
    int divisor;
  } cases[] = {{0, 20}, {150, 18}, {255, 12}, {32, 34}};
  for (const Case& c : cases) {
    test::ModuleWriter w = square_song();
    if (c.tempo != 0) w.cell(0, 0, 1) = {0, 0, 0xF, c.tempo};
    Rig rig(w, kCardSb, kCardSb);
    std::vector<Time> ticks;
    rig.p.set_after_tick([&] { ticks.push_back(rig.m.now()); });
    rig.play(0.5);
    rig.p.SbStop();
    ASSERT_GE(ticks.size(), 3u + 10u) << int{c.tempo};
    // The pre-roll's three ticks come at once; from the fourth on the clock paces them. The
    // sixth tick reads row 0; the counter is reloaded before each tick, so the new divisor
    // counts from the seventh on.
    for (size_t k = 4; k < ticks.size(); ++k) {
      const Time period = (k >= 7 ? c.divisor : 20) * kSecond / 1024;
      EXPECT_NEAR(static_cast<double>(ticks[k] - ticks[k - 1]), static_cast<double>(period),
                  50.0 * kMicrosecond)
          << "tempo " << int{c.tempo} << " tick " << k;
    }
  }
}

}  // namespace
}  // namespace plovika
