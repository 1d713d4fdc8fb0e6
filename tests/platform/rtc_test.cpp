// The real-time clock: periodic interrupt rates, the register C handshake that gates IRQ 8, the
// BIOS's own handler, and the time registers.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/rtc.h"

namespace plovika {
namespace {

// Port 70h selects the register that port 71h then reads. Reading register 0Ch also clears its
// flags, so a check of it changes what the clock does next.
uint8_t read_cmos(Machine& m, uint8_t index) {
  m.out8(0x70, index);
  return m.in8(0x71);
}

void write_cmos(Machine& m, uint8_t index, uint8_t value) {
  m.out8(0x70, index);
  m.out8(0x71, value);
}

// A clock interrupt handler as a program installs it; it may skip the acknowledgement.
struct ClockHandler {
  Machine* m;
  // When false, the flags in register C stay set and the clock raises no further IRQ 8.
  bool read_c = true;
  int entered = 0;
  static void isr(void* ctx) {
    auto& h = *static_cast<ClockHandler*>(ctx);
    ++h.entered;
    if (h.read_c) read_cmos(*h.m, 0x0C);
    // IRQ 8 arrives through the slave controller, which is chained to the master, so both need an
    // end of interrupt.
    h.m->out8(0xA0, 0x20);
    h.m->out8(0x20, 0x20);
  }
};

// Register A's rate bits and register B's enables, the way a program switches the clock on.
void start_clock(Machine& m, uint8_t rate, uint8_t enable = Rtc::kPeriodicEnable) {
  // Interrupts stay off because the handler writes port 70h too: entered between an index write
  // and its data access, it would leave register C selected for that access.
  m.cli();
  write_cmos(m, 0x0A, static_cast<uint8_t>((read_cmos(m, 0x0A) & 0xF0) | rate));
  // The mask 8Fh clears the three interrupt enables, bits 4 to 6, and keeps the format bits.
  // `enable` thus replaces the earlier choice instead of adding to it.
  write_cmos(m, 0x0B, static_cast<uint8_t>((read_cmos(m, 0x0B) & 0x8F) | enable));
  m.sti();
}

TEST(Rtc, PeriodicInterruptRunsAtTheSelectedRate) {
  struct Case {
    uint8_t rate;
    // From select 3 on, the rate is 32768 >> (select - 1): 6 gives 32768 >> 5 = 1024. Selects 1
    // and 2 give 256 and 128 instead, and 0 stops the periodic interrupt.
    int per_second;
  } cases[] = {{6, 1024}, {3, 8192}, {15, 2}, {1, 256}, {2, 128}, {0, 0}};
  for (const Case& c : cases) {
    Machine m;
    ClockHandler h{&m};
    m.set_vector(0x70, {&ClockHandler::isr, &h});
    start_clock(m, c.rate);
    m.advance(kSecond);
    EXPECT_EQ(h.entered, c.per_second) << "rate select " << int(c.rate);
    EXPECT_EQ(m.rtc().periodic_hz(), static_cast<uint32_t>(c.per_second));
  }
}

TEST(Rtc, NoFurtherInterruptUntilRegisterCIsRead) {
  Machine m;
  ClockHandler h{&m, false};
  m.set_vector(0x70, {&ClockHandler::isr, &h});
  start_clock(m, 6);
  m.advance(900 * kMillisecond);
  EXPECT_EQ(h.entered, 1) << "the handler never acknowledged the clock";
  // This read is itself the acknowledgement that lets the second interrupt through below.
  EXPECT_EQ(read_cmos(m, 0x0C), Rtc::kIrqFlag | Rtc::kPeriodicFlag);
  m.advance(100 * kMillisecond);
  EXPECT_EQ(h.entered, 2) << "reading C lets exactly one more interrupt through";
  h.read_c = true;
  // Clears the flags left by the second interrupt; from here the handler acknowledges for itself.
  // 100 ms at 1024 Hz is 102.4 interrupts, hence 102 give or take one.
  read_cmos(m, 0x0C);
  m.advance(100 * kMillisecond);
  EXPECT_NEAR(h.entered, 2 + 102, 1);
}

TEST(Rtc, BiosHandlerKeepsTheClockRunningForTheNextProgram) {
  Machine m;
  IsrVector bios = m.vector(0x70);
  ClockHandler h{&m};
  m.set_vector(0x70, {&ClockHandler::isr, &h});
  start_clock(m, 6);
  m.advance(10 * kMillisecond);
  // The clock stays programmed while the BIOS handler serves it. Had that handler left register C
  // unread or an interrupt unended, the count after the next switch would stand still.
  m.set_vector(0x70, bios);
  int before = h.entered;
  m.advance(kSecond);
  EXPECT_EQ(h.entered, before);
  EXPECT_EQ(m.pic().in_service(0) | m.pic().in_service(1), 0) << "the BIOS handler ended both";
  m.set_vector(0x70, {&ClockHandler::isr, &h});
  m.advance(kSecond);
  EXPECT_EQ(h.entered - before, 1024) << "the BIOS handler acknowledged every interrupt";
}

TEST(Rtc, RegisterCReportsEventsSinceItWasLastRead) {
  Machine m;
  ClockHandler h{&m};
  m.set_vector(0x70, {&ClockHandler::isr, &h});
  m.advance(2 * kMillisecond);
  EXPECT_EQ(read_cmos(m, 0x0C), Rtc::kPeriodicFlag) << "the flag rises with interrupts off";
  EXPECT_EQ(read_cmos(m, 0x0C), 0) << "and reading clears it";
  // A full second passes an update of the time as well, so both flags are up.
  m.advance(kSecond);
  EXPECT_EQ(read_cmos(m, 0x0C), Rtc::kPeriodicFlag | Rtc::kUpdateFlag);
  m.out8(0xA1, 0x01);  // IRQ 8 masked: the flags still show the request
  start_clock(m, 6);
  m.advance(2 * kMillisecond);
  EXPECT_EQ(read_cmos(m, 0x0C), Rtc::kIrqFlag | Rtc::kPeriodicFlag);
  EXPECT_EQ(h.entered, 0);
  EXPECT_EQ(read_cmos(m, 0x0D), 0x80);
}

TEST(Rtc, UpdateEndedInterruptComesAtEachSecond) {
  MachineConfig config;
  // A quarter past the second, so the next update is due in 750 ms: none after 749 ms, one after
  // 751.
  config.time_of_day = 10 * 3600 * kSecond + 250 * kMillisecond;
  Machine m(config);
  ClockHandler h{&m};
  m.set_vector(0x70, {&ClockHandler::isr, &h});
  start_clock(m, 6, Rtc::kUpdateEnable);
  m.advance(749 * kMillisecond);
  EXPECT_EQ(h.entered, 0);
  m.advance(2 * kMillisecond);
  EXPECT_EQ(h.entered, 1);
  EXPECT_EQ(read_cmos(m, 0x00), 0x01) << "it came as the seconds moved on";
  m.advance(3 * kSecond);
  EXPECT_EQ(h.entered, 4);
}

TEST(Rtc, TimeRegistersFollowTheTimeOfDay) {
  MachineConfig config;
  // One and a half seconds before midnight; the 2 s advance below lands at 00:00:00.5, so the
  // seconds read 0.
  config.time_of_day = (23 * 3600 + 59 * 60 + 58) * kSecond + 500 * kMillisecond;
  Machine m(config);
  struct Reading {
    uint8_t reg, value;
  };
  auto expect = [&](std::initializer_list<Reading> readings, const char* when) {
    for (Reading r : readings) {
      EXPECT_EQ(read_cmos(m, r.reg), r.value) << when << ", register " << int(r.reg);
    }
  };
  // BCD, 24 hours, Friday 10 March 1995.
  expect({{0, 0x58}, {2, 0x59}, {4, 0x23}, {6, 6}, {7, 0x10}, {8, 0x03}, {9, 0x95}, {0x32, 0x19}},
         "before midnight");
  // Register B's bit 1 selects 24 hours and bit 2 binary. With both clear, 23 hours reads as BCD
  // 11 with bit 7 set for pm, 91h.
  write_cmos(m, 0x0B, 0x00);  // BCD, 12 hours
  expect({{4, 0x80 | 0x11}}, "11 pm");
  write_cmos(m, 0x0B, 0x02);
  m.advance(2 * kSecond);
  // The weekday moves on with the date: Sunday is 1, so Saturday is 7.
  expect({{0, 0x00}, {2, 0x00}, {4, 0x00}, {6, 7}, {7, 0x11}}, "after midnight");
  write_cmos(m, 0x0B, 0x04);  // binary, 12 hours
  expect({{0, 0}, {4, 12}, {7, 11}, {9, 95}}, "binary, midnight is 12 am");
  write_cmos(m, 0x00, 0x30);
  expect({{0, 0}}, "the seconds are not writable");
}

}  // namespace
}  // namespace plovika
