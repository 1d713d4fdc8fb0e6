// The timer's counter 0: its count as a function of time in each mode, read by read, the latch
// and byte flip-flop, reprogramming, IRQ 0, and the BIOS tick count that IRQ 0 keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/machine.h"
#include "platform/pit.h"

namespace plovika {
namespace {

uint16_t latched_count(Machine& m) {
  m.out8(0x43, 0x00);
  uint8_t lo = m.in8(0x40);
  return static_cast<uint16_t>(lo | m.in8(0x40) << 8);
}

void program(Machine& m, uint8_t mode, uint16_t reload) {
  m.out8(0x43, static_cast<uint8_t>(0x30 | mode << 1));
  m.out8(0x40, static_cast<uint8_t>(reload));
  m.out8(0x40, static_cast<uint8_t>(reload >> 8));
}

uint32_t bios_ticks(Machine& m) {
  return m.memory().read16(Pit::kTickCount) |
         static_cast<uint32_t>(m.memory().read16(Pit::kTickCount + 2)) << 16;
}

struct TickCounter {
  int entered = 0;
  Machine* m;
  static void isr(void* ctx) {
    auto& t = *static_cast<TickCounter*>(ctx);
    ++t.entered;
    t.m->out8(0x20, 0x20);
  }
};

TEST(Pit, PowerOnSquareWaveCountsDownByTwoAndWraps) {
  Machine m;
  EXPECT_EQ(m.pit().mode(), 3);
  // Forty readings a millisecond apart cross the wrap of a half period (27.5 ms) more than once.
  uint16_t prev = latched_count(m);
  for (int i = 0; i < 40; ++i) {
    m.advance(kMillisecond - 3 * Machine::kPortAccess);
    uint16_t now = latched_count(m);
    EXPECT_NEAR(static_cast<uint16_t>(prev - now), 2 * 1193, 2) << "reading " << i;
    EXPECT_EQ(now % 2, 0);
    prev = now;
  }
}

TEST(Pit, ProgrammedModesGiveTheirRateAndRange) {
  struct Case {
    uint8_t mode;
    uint16_t reload;
    double irqs_per_second;
    uint16_t lowest, highest;  // the range of counts the counter shows
    bool even_only;
  } cases[] = {
      {2, 1193, 1000.15, 1, 1193, false}, {3, 1194, 999.31, 2, 1194, true},
      {3, 1001, 1191.99, 0, 1000, true},   // an odd count runs from count - 1
      {2, 0, 18.21, 0, 0xFFFF, false},     // 0 counts 65,536, which shows as 0
      {6, 11932, 100.0, 1, 11932, false},  // mode 6 is mode 2
  };
  for (const Case& c : cases) {
    Machine m;
    TickCounter t{0, &m};
    m.set_vector(0x08, {&TickCounter::isr, &t});
    program(m, c.mode, c.reload);
    uint16_t lowest = 0xFFFF, highest = 0;
    bool all_even = true;
    // Two periods of readings 3 us (3.6 input pulses) apart.
    Time end = m.now() + 2 * (c.reload ? c.reload : 65536) * kSecond / Pit::kInputHz;
    while (m.now() < end) {
      uint16_t v = latched_count(m);
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
      all_even = all_even && v % 2 == 0;
    }
    t.entered = 0;
    m.advance(kSecond);
    std::string name = "mode " + std::to_string(c.mode) + " reload " + std::to_string(c.reload);
    EXPECT_NEAR(t.entered, c.irqs_per_second, 1) << name;
    EXPECT_GE(lowest, c.lowest) << name;
    EXPECT_LE(lowest, c.lowest + 8) << name;
    EXPECT_LE(highest, c.highest) << name;
    EXPECT_GE(highest, c.highest - 8) << name;
    EXPECT_EQ(all_even, c.even_only) << name;
  }
}

TEST(Pit, LatchHoldsUntilBothBytesAreRead) {
  Machine m;
  m.advance(3 * kMillisecond);
  uint16_t expected = m.pit().counter0();
  m.out8(0x43, 0x00);
  uint8_t lo = m.in8(0x40);
  m.advance(10 * kMillisecond);
  m.out8(0x43, 0x00);  // a second latch before the value is read is ignored
  uint8_t hi = m.in8(0x40);
  EXPECT_EQ(static_cast<uint16_t>(lo | hi << 8), expected);
  uint16_t later = latched_count(m);
  EXPECT_NEAR(static_cast<uint16_t>(expected - later), 2 * 11938, 4) << "latched anew";
}

TEST(Pit, UnlatchedReadsFollowTheCounterByteByByte) {
  Machine m;
  program(m, 2, 50000);
  m.advance(5 * kMillisecond);
  uint8_t lo = m.in8(0x40);
  m.advance(kMillisecond);  // the high byte comes from a later moment, as on the chip
  uint8_t hi = m.in8(0x40);
  uint16_t then = latched_count(m);
  EXPECT_EQ(hi, then >> 8);
  EXPECT_NE(lo, then & 0xFF);
}

TEST(Pit, NewCountWithoutControlWordWaitsForThePeriodsEnd) {
  Machine m;
  TickCounter t{0, &m};
  m.set_vector(0x08, {&TickCounter::isr, &t});
  program(m, 2, 11932);  // 10 ms
  m.advance(3 * kMillisecond);
  m.out8(0x40, 1193 & 0xFF);
  m.out8(0x40, 1193 >> 8);
  EXPECT_GT(latched_count(m), 1193) << "the running period goes on";
  m.advance(6900 * kMicrosecond);
  EXPECT_EQ(t.entered, 0);
  m.advance(200 * kMicrosecond);
  EXPECT_EQ(t.entered, 1);
  m.advance(10 * kMillisecond);
  EXPECT_EQ(t.entered, 11) << "then 1 ms periods";
}

TEST(Pit, BiosTickCountsAtEighteenPointTwoHertzAndRollsOverAtMidnight) {
  MachineConfig config;
  config.time_of_day = 12 * 3600 * kSecond;
  Machine m(config);
  EXPECT_EQ(bios_ticks(m), 786521u) << "the BIOS set the count from the clock";
  m.advance(10 * kSecond);
  EXPECT_EQ(bios_ticks(m), 786521u + 182);
  m.memory().write16(Pit::kTickCount, 0x00AF);
  m.memory().write16(Pit::kTickCount + 2, 0x0018);
  m.advance(60 * kMillisecond);
  EXPECT_EQ(bios_ticks(m), 0u);
  EXPECT_EQ(m.memory().read8(Pit::kMidnight), 1);
}

TEST(Pit, PollingTheSameByteSeesEveryChangeInTime) {
  // With only the high byte to read, a loop sees the same answer a hundred times over; the
  // machine's idle skip must not jump past the moments it changes.
  Machine m;
  m.out8(0x43, 0x26);  // counter 0, high byte only, mode 3
  m.out8(0x40, 0x00);
  uint8_t first = m.in8(0x40);
  while (m.in8(0x40) == first) {
  }
  Time start = m.now();
  for (int change = 1; change <= 4; ++change) {
    while (m.in8(0x40) == static_cast<uint8_t>(first - change)) {
    }
    EXPECT_EQ(m.in8(0x40), static_cast<uint8_t>(first - change - 1));
  }
  // Four steps of 256 counts, two counts per input pulse.
  double elapsed_us = static_cast<double>(m.now() - start) / kMicrosecond;
  EXPECT_NEAR(elapsed_us, 4 * 128 * 1e6 / Pit::kInputHz, 2);
}

// Input pulses through `t`, worked out here from the rate alone: the pulse k comes at
// k x 10^12 / 1,193,182 ps, the first (k = 0) at power-on.
int64_t pulses_through(Time t) {
  return static_cast<int64_t>(static_cast<Wide>(t) * Pit::kInputHz / kSecond) + 1;
}

TEST(Pit, EveryReadMovesTheCountByThePulsesSinceTheLast) {
  // Periods that are powers of two and periods that are not, each mode's way of counting;
  // reads a fraction of a pulse to several pulses apart.
  struct Case {
    uint8_t mode;
    uint32_t period;  // what the counter counts through (0 written counts 65,536)
    int per_pulse;    // decrements a pulse: two in a square wave
    uint16_t lowest;  // the smallest count shown, the period being the largest
  } cases[] = {{2, 4096, 1, 1}, {2, 4095, 1, 1},  {2, 65536, 1, 0}, {3, 2048, 2, 2},
               {3, 1536, 2, 2}, {3, 65536, 2, 0}, {0, 300, 1, 0},   {4, 65536, 1, 0}};
  for (const Case& c : cases) {
    Machine m;
    program(m, c.mode, static_cast<uint16_t>(c.period));
    m.advance(50 * kMicrosecond);  // past the load
    const std::string name = "mode " + std::to_string(c.mode) + " period " +
                             std::to_string(c.period);
    Time before = m.now();
    uint16_t prev = m.pit().counter0();
    for (int i = 0; i < 3000; ++i) {
      m.advance(Time{137} * kNanosecond * (1 + i % 41));  // 0.14 to 5.6 us
      const uint16_t now = m.pit().counter0();
      const int64_t passed = pulses_through(m.now()) - pulses_through(before);
      // One-pass modes count on through 0 in 16 bits; the periodic ones within the period.
      const int64_t wrap = c.mode == 0 || c.mode == 4 ? 65536 : c.period;
      const int64_t moved = ((int64_t{prev} - now) % wrap + wrap) % wrap;
      ASSERT_EQ(moved, passed * c.per_pulse % wrap) << name << " read " << i;
      if (c.mode != 0 && c.mode != 4 && c.period < 65536) {
        ASSERT_GE(now, c.lowest) << name;
        ASSERT_LE(now, c.period) << name;
      }
      prev = now;
      before = m.now();
    }
  }
}

// Reads a port access apart take a short way; a read after anything else takes the long one.
// Two machines given the same random programs, waits, reloads, latches and runs of reads, one
// of them asking for the count before each read (which leaves every read the long way), read
// the same bytes at the same moments.
TEST(Pit, ReadsAPortAccessApartGiveWhatEveryOtherReadGives) {
  Machine quick;
  Machine plain;
  // Short periods would bury the machine in IRQ 0 handlers.
  quick.cli();
  plain.cli();
  uint64_t seed = 7;
  const auto next = [&seed](uint64_t n) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    const uint64_t what = next(10);
    // Often a power of two (periods whose count needs no division) and often a short period,
    // whose end (and the reload waiting for it) comes within a run of reads.
    const uint64_t kind = next(4);
    const auto byte = static_cast<uint8_t>(kind == 0   ? 0
                                           : kind == 1 ? 1u << next(3)
                                           : kind == 2 ? 1u << next(8)
                                                       : next(256));
    const auto control = static_cast<uint8_t>(next(4) << 4 | next(8) << 1);  // counter 0
    const Time wait = static_cast<Time>(next(2000)) * kNanosecond * (next(4) ? 1 : 1000);
    for (Machine* m : {&quick, &plain}) {
      if (what == 0) m->out8(0x43, control);
      if (what == 1) m->out8(0x43, 0x00);                    // latch
      if (what == 2) m->out8(0x40, byte);                    // a reload or half of one
      if (what == 3) m->out8(0x43, byte & 1 ? 0x34 : 0x36);  // the usual modes, both bytes
      if (what == 4) m->advance(wait);
    }
    const int reads = static_cast<int>(what >= 5 ? next(1500) : next(4));
    for (int i = 0; i < reads; ++i) {
      plain.pit().counter0();
      const uint8_t expected = plain.in8(0x40);
      ASSERT_EQ(quick.in8(0x40), expected) << "step " << step << " read " << i;
      ASSERT_EQ(quick.now(), plain.now());
    }
  }
}

}  // namespace
}  // namespace plovika
