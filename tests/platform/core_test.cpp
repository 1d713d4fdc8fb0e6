// The machine's core: time without drift, the port bus and its refusal of shared ports, the
// interrupt controllers with the processor's dispatch, and DOS memory blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/sound_blaster.h"
#include "platform/time.h"
#include "platform/vga.h"

namespace plovika {
namespace {

TEST(RateClock, NoDriftOverAnHour) {
  struct Case {
    uint64_t num, den;
  } cases[] = {{1024, 1}, {1193182, 1}, {25175000, 800 * 449}, {1000000, 256 - 211}};
  for (const Case& c : cases) {
    RateClock clock(c.num, c.den);
    Time hour = 3600 * kSecond;
    // Exactly rate x 3600 events (count 0 at the origin included) by the end of the hour.
    uint64_t expected = static_cast<uint64_t>(static_cast<Wide>(c.num) * 3600 / c.den) + 1;
    EXPECT_EQ(clock.count_through(hour), expected) << c.num << "/" << c.den;
    EXPECT_LE(clock.at(expected - 1), hour);
    EXPECT_GT(clock.at(expected), hour);
  }
}

// The 64-bit shortcut must give exactly what the plain 128-bit formulas give, for the rates
// the devices use and for awkward ones, near the origin, at a whole period and far out.
TEST(RateClock, AgreesWithWideArithmetic) {
  struct Case {
    uint64_t num, den;
  } cases[] = {{1024, 1},       {1193182, 1},   {25175000, 800 * 449}, {1000000, 45},
               {650000, 2 * 7}, {617400, 14},   {617400, 32},          {1, 1},
               {3, 7},          {999999937, 3}, {1, 1u << 31},         {123456789, 98765}};
  auto wide_at = [](uint64_t num, uint64_t den, uint64_t k) {
    return static_cast<Time>(static_cast<Wide>(k) * den * static_cast<Wide>(kSecond) / num);
  };
  auto wide_count = [](uint64_t num, uint64_t den, Time t) {
    auto x = static_cast<Wide>(t) + 1;
    return static_cast<uint64_t>((x * num - 1) / (static_cast<Wide>(den) * kSecond)) + 1;
  };
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return seed >> 11;
  };
  for (const Case& c : cases) {
    RateClock clock(c.num, c.den);
    for (int i = 0; i < 2000; ++i) {
      uint64_t k = i < 50 ? static_cast<uint64_t>(i) : next() % (i % 2 ? 1000000 : 1u << 30);
      ASSERT_EQ(clock.at(k), wide_at(c.num, c.den, k)) << c.num << "/" << c.den << " k " << k;
      Time t = clock.at(k) + static_cast<Time>(next() % 3) - 1;
      if (i % 3 == 0) t = static_cast<Time>(next() % (1000 * 3600 * kSecond));
      if (t < 0) continue;
      ASSERT_EQ(clock.count_through(t), wide_count(c.num, c.den, t))
          << c.num << "/" << c.den << " t " << t;
    }
  }
}

// A cursor read at moments a stride apart, with creeps, jumps far ahead and steps back between,
// answers as the clock.
TEST(RateCursor, FollowsTheClockThroughStridesCreepsJumpsAndStepsBack) {
  const RateClock clocks[] = {RateClock(1193182, 1), RateClock(1000000, 45, 7 * kMicrosecond),
                              RateClock(3, 7), RateClock(1, 1u << 31)};
  for (const RateClock& clock : clocks) {
    RateCursor cursor(clock, kMicrosecond);
    Time t = 0;
    uint64_t seed = 99;
    for (int i = 0; i < 20000; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      const uint64_t r = seed >> 33;
      if (i % 1000 == 999) {
        t += static_cast<Time>(r % 100) * kSecond;  // far ahead
      } else if (i % 700 == 699) {
        t = std::max<Time>(0, t - static_cast<Time>(r % 1000) * kMicrosecond);  // back
      } else if (i % 8 == 7) {
        t += static_cast<Time>(r % (3 * kMicrosecond));  // a port access or so
      } else {
        t += kMicrosecond;  // the stride
      }
      ASSERT_EQ(cursor.count_through(t), clock.count_through(t)) << clock.hz_num() << " t " << t;
    }
  }
}

TEST(PortBus, UnmappedPortsReadFFAndWordsSplit) {
  PortBus bus;
  EXPECT_EQ(bus.in8(0x300), 0xFF);
  uint8_t seen[2] = {};
  PortHandler h;
  h.ctx = seen;
  h.in = [](void*, uint16_t port) { return static_cast<uint8_t>(port & 0xFF); };
  h.out = [](void* s, uint16_t port, uint8_t v) { static_cast<uint8_t*>(s)[port - 0x300] = v; };
  bus.map("test card", 0x300, 0x301, h);
  bus.out16(0x300, 0xBEEF);
  EXPECT_EQ(seen[0], 0xEF);
  EXPECT_EQ(seen[1], 0xBE);
  EXPECT_EQ(bus.in16(0x300), 0x0100);
  EXPECT_EQ(bus.in8(0x302), 0xFF);
}

// A device that takes only whole words: its ports read FFh and take single bytes without effect.
TEST(PortBus, ADeviceLeavingOutByteAccessesReadsFFAndIgnoresBytes) {
  PortBus bus;
  uint16_t latched = 0;
  PortHandler words;
  words.ctx = &latched;
  words.out16 = [](void* l, uint16_t, uint16_t v) { *static_cast<uint16_t*>(l) = v; };
  bus.map("words", 0x310, 0x311, words);
  bus.out8(0x310, 0x12);
  EXPECT_EQ(bus.in8(0x311), 0xFF);
  EXPECT_EQ(bus.in16(0x310), 0xFFFF);
  EXPECT_EQ(latched, 0);
  bus.out16(0x310, 0xCAFE);
  EXPECT_EQ(latched, 0xCAFE);
}

// A device whose every port reads `value`, which the bus keeps by its address.
PortHandler answering(uint8_t& value) {
  PortHandler h;
  h.ctx = &value;
  h.in = [](void* v, uint16_t) { return *static_cast<uint8_t*>(v); };
  return h;
}

TEST(PortBus, SecondDeviceOnAMappedPortIsRefusedNamingBoth) {
  struct Case {
    uint16_t first, last;
    const char* port;  // the first port the two share
  } cases[] = {{0x300, 0x303, "300h"},
               {0x2F0, 0x300, "300h"},
               {0x303, 0x310, "303h"},
               {0x2FF, 0x304, "300h"},
               {0x302, 0x302, "302h"}};
  uint8_t one = 1, two = 2;
  for (const Case& c : cases) {
    PortBus bus;
    bus.map("first card", 0x300, 0x303, answering(one));
    try {
      bus.map("second card", c.first, c.last, answering(two));
      ADD_FAILURE() << "mapped " << c.first << "-" << c.last << " over the first card";
    } catch (const std::invalid_argument& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("\"second card\""), std::string::npos) << what;
      EXPECT_NE(what.find("\"first card\""), std::string::npos) << what;
      EXPECT_NE(what.find(c.port), std::string::npos) << what;
    }
    // The refused claim took nothing: the first card keeps its ports, the free ones stay free.
    for (uint32_t p = c.first; p <= c.last; ++p) {
      bool first_card = p >= 0x300 && p <= 0x303;
      EXPECT_EQ(bus.in8(static_cast<uint16_t>(p)), first_card ? 1 : 0xFF) << p;
    }
  }
}

TEST(PortBus, DevicesSideBySideAndAStandInThatTakesOverSomePorts) {
  PortBus bus;
  uint8_t one = 1, two = 2, three = 3;
  bus.map("low", 0x300, 0x303, answering(one));
  bus.map("high", 0x304, 0x307, answering(two));
  EXPECT_EQ(bus.in8(0x303), 1);
  EXPECT_EQ(bus.in8(0x304), 2);
  bus.take_over("stand-in", 0x302, 0x305, answering(three));
  const uint8_t expected[] = {1, 1, 3, 3, 3, 3, 2, 2};
  for (uint16_t p = 0; p < 8; ++p) EXPECT_EQ(bus.in8(0x300 + p), expected[p]) << p;
}

// A card set to a port the VGA has cannot come up: the machine says which devices collide
// rather than let the card cut the VGA's registers in two.
TEST(Machine, SoundBlasterOnTheVgaPortsIsRefused) {
  MachineConfig config;
  config.sound_blaster = kCardSbPro;
  config.sb_port = 0x3C0;
  try {
    Machine m(config);
    ADD_FAILURE() << "the Sound Blaster was mapped over the VGA";
  } catch (const std::invalid_argument& e) {
    std::string what = e.what();
    EXPECT_NE(what.find(SoundBlaster::kName), std::string::npos) << what;
    EXPECT_NE(what.find(Vga::kName), std::string::npos) << what;
  }
}

TEST(PortBus, AWatcherSeesEveryAccessAfterTheDevice) {
  PortBus bus;
  std::vector<PortAccess> seen;
  uint16_t latched = 0;
  PortHandler bytes;
  bytes.ctx = &latched;
  bytes.in = [](void*, uint16_t port) { return static_cast<uint8_t>(port & 0xFF); };
  bytes.out = [](void* l, uint16_t, uint8_t v) { *static_cast<uint16_t*>(l) = v; };
  bus.map("bytes", 0x300, 0x301, bytes);
  PortHandler words;
  words.ctx = &latched;
  words.out16 = [](void* l, uint16_t, uint16_t v) { *static_cast<uint16_t*>(l) = v; };
  bus.map("words", 0x310, 0x311, words);
  bus.watch([&](const PortAccess& a) {
    seen.push_back(a);
    EXPECT_EQ(latched, a.write ? a.value : latched);  // the device has it already
  });
  bus.out8(0x300, 0x12);
  bus.out16(0x300, 0xBEEF);  // split by the bus
  bus.out16(0x310, 0xCAFE);  // taken whole
  EXPECT_EQ(bus.in16(0x300), 0x0100);
  EXPECT_EQ(bus.in8(0x3F0), 0xFF);  // nobody's port, still seen
  auto Is = [](const PortAccess& a, uint16_t port, uint16_t value, bool word, bool write) {
    return a.port == port && a.value == value && a.word == word && a.write == write;
  };
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_TRUE(Is(seen[0], 0x300, 0x12, false, true));
  EXPECT_TRUE(Is(seen[1], 0x300, 0xEF, false, true));
  EXPECT_TRUE(Is(seen[2], 0x301, 0xBE, false, true));
  EXPECT_TRUE(Is(seen[3], 0x310, 0xCAFE, true, true));
  EXPECT_TRUE(Is(seen[4], 0x300, 0x00, false, false));
  EXPECT_TRUE(Is(seen[5], 0x301, 0x01, false, false));
  EXPECT_TRUE(Is(seen[6], 0x3F0, 0xFF, false, false));
}

TEST(Machine, PortAccessTakesAMicrosecond) {
  Machine m;
  Time t0 = m.now();
  m.in8(0x300);
  m.out8(0x300, 1);
  EXPECT_EQ(m.now() - t0, 2 * kMicrosecond);
}

struct Counter {
  Machine* m;
  int entered = 0;
  int depth = 0;
  int max_depth = 0;
  bool reenable = false;
  static void isr(void* ctx) {
    auto& c = *static_cast<Counter*>(ctx);
    ++c.entered;
    ++c.depth;
    c.max_depth = std::max(c.max_depth, c.depth);
    c.m->out8(0x20, 0x20);  // end of interrupt first, like a handler that expects to nest
    if (c.reenable) {
      c.m->sti();
      c.m->advance(20 * kMicrosecond);
    }
    --c.depth;
  }
};

TEST(Machine, MaskedLinesWaitAndHandlersRunWhenTimePasses) {
  Machine m;
  Counter c{&m};
  m.set_vector(0x0B, {&Counter::isr, &c});  // IRQ 3
  Event e([&] { m.pic().raise(3); });
  m.scheduler().arm(e, m.now() + 10 * kMicrosecond);
  m.advance(20 * kMicrosecond);
  EXPECT_EQ(c.entered, 0) << "IRQ 3 is masked at power-on";
  m.out8(0x21, m.pic().master_mask() & ~0x08);
  EXPECT_EQ(c.entered, 1) << "unmasking delivers the waiting request";
  m.cli();
  m.scheduler().arm(e, m.now() + 1 * kMicrosecond);
  m.advance(5 * kMicrosecond);
  EXPECT_EQ(c.entered, 1);
  m.sti();
  EXPECT_EQ(c.entered, 2);
}

TEST(Machine, HandlerThatEnablesInterruptsIsEnteredAgain) {
  Machine m;
  Counter c{&m};
  c.reenable = true;
  m.set_vector(0x0B, {&Counter::isr, &c});
  m.out8(0x21, m.pic().master_mask() & ~0x08);
  int raised = 0;
  Event e([&] {
    m.pic().raise(3);
    if (++raised < 3) m.scheduler().arm(e, m.now() + 5 * kMicrosecond);
  });
  m.scheduler().arm(e, m.now() + 1 * kMicrosecond);
  m.advance(100 * kMicrosecond);
  EXPECT_EQ(c.entered, 3);
  EXPECT_GE(c.max_depth, 2);
}

TEST(Machine, CascadedLineNeedsIrq2Open) {
  Machine m;
  Counter c{&m};
  m.set_vector(0x72, {&Counter::isr, &c});  // IRQ 10
  m.out8(0xA1, 0xFB);                       // slave line 2 open
  m.out8(0x21, 0xFF);                       // master all masked, cascade too
  m.pic().raise(10);
  m.advance(kMicrosecond);
  EXPECT_EQ(c.entered, 0);
  m.out8(0x21, 0xFB);
  EXPECT_EQ(c.entered, 1);
  EXPECT_EQ(m.pic().in_service(1), 0x04) << "the handler sent only the master's EOI";
}

// A status port whose answer steps at chosen moments, with or without telling the machine
// how long its answer holds.
struct SteppingPort {
  std::vector<Time> changes;
  Machine* m = nullptr;
  uint8_t value() const {
    return static_cast<uint8_t>(std::upper_bound(changes.begin(), changes.end(), m->now()) -
                                changes.begin());
  }
  void map(Machine& machine, bool hint) {
    m = &machine;
    PortHandler h;
    h.ctx = this;
    h.in = [](void* s, uint16_t) { return static_cast<SteppingPort*>(s)->value(); };
    if (hint) {
      h.stable_until = [](void* s, uint16_t) {
        const SteppingPort& p = *static_cast<SteppingPort*>(s);
        auto next = std::upper_bound(p.changes.begin(), p.changes.end(), p.m->now());
        return next == p.changes.end() ? kNever : *next;
      };
    }
    machine.bus().map("stepping port", 0x300, 0x300, h);
  }
};

struct Seen {
  Time at;
  uint8_t value;
  uint8_t timer_low;
  bool operator==(const Seen&) const = default;
};

// Waits for each step of the port, then reads the timer: every moment and answer the program
// gets, with a clock interrupt whose handler does port I/O coming in the middle.
std::vector<Seen> watch_steps(bool hint, Time start) {
  Machine m;
  SteppingPort port;
  port.changes = {start + 3 * kMillisecond + 317, start + 3 * kMillisecond + 1 * kMicrosecond,
                  start + 5 * kMillisecond + 999'999, start + 9 * kMillisecond + 1};
  port.map(m, hint);
  m.out8(0x70, 0x0B);
  m.out8(0x71, 0x42);  // the clock's periodic interrupt on; the BIOS handler reads register C
  m.out8(0xA1, 0xFE);
  m.advance(start - m.now());
  std::vector<Seen> seen;
  uint8_t last = m.in8(0x300);
  while (seen.size() < port.changes.size()) {
    uint8_t v = m.in8(0x300);
    if (v == last) continue;
    last = v;
    Time at = m.now();
    m.out8(0x43, 0x00);
    seen.push_back({at, v, m.in8(0x40)});
  }
  return seen;
}

TEST(Machine, IdleSkipSeesWhatReadingEveryMicrosecondSees) {
  for (Time start : {Time{0}, 123'456 * kPicosecond, 2 * kMillisecond + 500'001}) {
    std::vector<Seen> polled = watch_steps(false, start);
    std::vector<Seen> skipped = watch_steps(true, start);
    ASSERT_EQ(polled.size(), skipped.size());
    for (size_t i = 0; i < polled.size(); ++i) {
      EXPECT_EQ(polled[i].at, skipped[i].at) << "start " << start << ", step " << i;
      EXPECT_EQ(polled[i].value, skipped[i].value);
      EXPECT_EQ(polled[i].timer_low, skipped[i].timer_low);
    }
  }
}

// Reads that are not one loop polling on its own (each interrupt's handler reading a status
// once, or a program that reads, waits and reads again) take one port access each.
TEST(Machine, OnlyBackToBackReadsSkipTime) {
  struct Reader {
    Machine* m;
    std::vector<Time> took;
    static void isr(void* ctx) {
      auto& r = *static_cast<Reader*>(ctx);
      Time t = r.m->now();
      r.m->in8(0x300);
      r.took.push_back(r.m->now() - t);
      r.m->out8(0x20, 0x20);
    }
  };
  for (bool polling_meanwhile : {false, true}) {
    Machine m;
    SteppingPort port;
    port.changes = {kSecond};
    port.map(m, true);
    Reader r{&m, {}};
    m.set_vector(0x0B, {&Reader::isr, &r});
    m.out8(0x21, m.pic().master_mask() & ~0x08);
    Event e([&] {
      m.pic().raise(3);
      m.scheduler().arm(e, m.now() + 100 * kMicrosecond);
    });
    m.scheduler().arm(e, m.now() + 50 * kMicrosecond);
    if (polling_meanwhile) {
      while (m.now() < 2 * kMillisecond) m.in8(0x300);
    } else {
      for (int i = 0; i < 20; ++i) {
        Time t = m.now();
        m.in8(0x300);
        EXPECT_EQ(m.now() - t, Machine::kPortAccess) << "read " << i;
        m.advance(100 * kMicrosecond);
      }
    }
    ASSERT_GE(r.took.size(), 10u);
    for (size_t i = 0; i < r.took.size(); ++i) {
      EXPECT_EQ(r.took[i], Machine::kPortAccess)
          << "interrupt " << i << ", polling " << polling_meanwhile;
    }
  }
}

TEST(Memory, ReserveResizeReleaseInParagraphs) {
  Memory mem;
  auto a = mem.reserve(0x100);
  auto b = mem.reserve(0x200);
  ASSERT_EQ(a.error, kDosOk);
  ASSERT_EQ(b.error, kDosOk);
  EXPECT_EQ(b.segment, a.segment + 0x100);
  EXPECT_EQ(mem.resize(a.segment, 0x101).error, kDosInsufficientMemory);
  EXPECT_EQ(mem.resize(a.segment, 0x80).error, kDosOk);
  auto c = mem.reserve(0x80);
  EXPECT_EQ(c.segment, a.segment + 0x80) << "first fit reuses the freed tail";
  EXPECT_EQ(mem.release(b.segment), kDosOk);
  EXPECT_EQ(mem.release(b.segment), kDosInvalidBlock);
  auto huge = mem.reserve(0xFFFF);
  EXPECT_EQ(huge.error, kDosInsufficientMemory);
  EXPECT_EQ(huge.largest, Memory::kArenaEnd - (c.segment + 0x80));
}

// A block shrunk to nothing is still a block: a new one placed on its segment would make two
// blocks of one segment, and a release of either could free the other.
TEST(Memory, BlockShrunkToNothingKeepsItsSegment) {
  Memory mem;
  auto a = mem.reserve(0x40);
  auto b = mem.reserve(0x40);
  ASSERT_EQ(mem.resize(a.segment, 0).error, kDosOk);
  auto c = mem.reserve(0x10);
  ASSERT_EQ(c.error, kDosOk);
  EXPECT_NE(c.segment, a.segment);
  EXPECT_EQ(mem.block_size(c.segment), 0x10);
  EXPECT_EQ(mem.release(a.segment), kDosOk);
  EXPECT_EQ(mem.block_size(c.segment), 0x10) << "the release freed the other block";
  EXPECT_EQ(mem.block_size(b.segment), 0x40);
  EXPECT_EQ(mem.blocks_in_use(), 2u);
}

}  // namespace
}  // namespace plovika
