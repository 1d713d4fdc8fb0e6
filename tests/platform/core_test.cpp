// The machine's core: time without drift, the port bus, the interrupt controllers with the
// processor's dispatch, and DOS memory blocks.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/time.h"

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

TEST(PortBus, UnmappedPortsReadFFAndWordsSplit) {
  PortBus bus;
  EXPECT_EQ(bus.in8(0x300), 0xFF);
  uint8_t seen[2] = {};
  PortHandler h;
  h.in = [](uint16_t port) { return static_cast<uint8_t>(port & 0xFF); };
  h.out = [&](uint16_t port, uint8_t v) { seen[port - 0x300] = v; };
  bus.map(0x300, 0x301, h);
  bus.out16(0x300, 0xBEEF);
  EXPECT_EQ(seen[0], 0xEF);
  EXPECT_EQ(seen[1], 0xBE);
  EXPECT_EQ(bus.in16(0x300), 0x0100);
  EXPECT_EQ(bus.in8(0x302), 0xFF);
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
  static void Isr(void* ctx) {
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
  m.set_vector(0x0B, {&Counter::Isr, &c});  // IRQ 3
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
  m.set_vector(0x0B, {&Counter::Isr, &c});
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
  m.set_vector(0x72, {&Counter::Isr, &c});  // IRQ 10
  m.out8(0xA1, 0xFB);                        // slave line 2 open
  m.out8(0x21, 0xFF);                        // master all masked, cascade too
  m.pic().raise(10);
  m.advance(kMicrosecond);
  EXPECT_EQ(c.entered, 0);
  m.out8(0x21, 0xFB);
  EXPECT_EQ(c.entered, 1);
  EXPECT_EQ(m.pic().in_service(1), 0x04) << "the handler sent only the master's EOI";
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

}  // namespace
}  // namespace plovika
