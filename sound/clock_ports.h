// The real-time clock and interrupt-controller accesses that both players' clock interrupts
// need: clock registers through ports 70h and 71h, the periodic rate, the end of interrupt.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace plovika {

inline constexpr uint16_t kClockIndexPort = 0x70;
inline constexpr uint16_t kClockDataPort = 0x71;
inline constexpr uint8_t kClockVector = 0x70;
inline constexpr uint8_t kClockRate1024 = 6;  // rate select for 1024 interrupts per second
inline constexpr uint16_t kMasterMaskPort = 0x21;
inline constexpr uint16_t kSlaveMaskPort = 0xA1;

inline uint8_t read_clock_register(Machine& m, uint8_t index) {
  m.out8(kClockIndexPort, index);
  return m.in8(kClockDataPort);
}

inline void write_clock_register(Machine& m, uint8_t index, uint8_t value) {
  m.out8(kClockIndexPort, index);
  m.out8(kClockDataPort, value);
}

// Register A's rate select and register B's periodic interrupt; the alarm and update-ended
// interrupts go off either way.
inline void set_clock_periodic(Machine& m, uint8_t rate_select, bool periodic) {
  uint8_t a = read_clock_register(m, 0x0A);
  write_clock_register(m, 0x0A, static_cast<uint8_t>((a & 0xF0) | rate_select));
  uint8_t b = read_clock_register(m, 0x0B);
  write_clock_register(m, 0x0B, static_cast<uint8_t>((b & 0x8F) | (periodic ? 0x40 : 0)));
}

// Sets or clears IRQ 8's mask bit at the second controller; its other lines stay.
inline void mask_clock_irq(Machine& m, bool masked) {
  uint8_t mask = m.in8(kSlaveMaskPort);
  m.out8(kSlaveMaskPort, static_cast<uint8_t>(masked ? mask | 0x01 : mask & ~0x01));
}

inline void end_of_interrupt_both(Machine& m) {
  m.out8(0xA0, 0x20);
  m.out8(0x20, 0x20);
}

// The start of a periodic-interrupt handler: register C acknowledges the clock, which raises
// its next interrupt only after this, and both controllers get their end of interrupt.
inline void acknowledge_clock_interrupt(Machine& m) {
  read_clock_register(m, 0x0C);
  end_of_interrupt_both(m);
}

}  // namespace plovika
