// The real-time clock (MC146818): index port 70h (bit 7 masks NMI), data port 71h, its interrupt
// on IRQ 8, and the BIOS's own IRQ 8 handler on vector 70h, which acknowledges the clock.
//
// The time and date registers read the machine's time of day. The periodic and update-ended
// flags of register C are worked out from virtual time when C is read, so the clock costs no
// events while its interrupts are off. With an interrupt enabled, one event per interrupt raises
// IRQ 8, and none comes while an earlier one has not been acknowledged by reading register C.
#pragma once

#include <cstdint>

#include "platform/scheduler.h"
#include "platform/time.h"

namespace plovika {

class Machine;

class Rtc {
 public:
  // Its name on the port bus.
  static constexpr char kName[] = "RTC";
  static constexpr uint16_t kIndexPort = 0x70;
  static constexpr uint16_t kDataPort = 0x71;
  static constexpr uint8_t kVector = 0x70;
  // Register numbers and bits.
  static constexpr uint8_t kRegA = 0x0A, kRegB = 0x0B, kRegC = 0x0C, kRegD = 0x0D;
  static constexpr uint8_t kPeriodicEnable = 0x40, kAlarmEnable = 0x20, kUpdateEnable = 0x10;
  static constexpr uint8_t kIrqFlag = 0x80, kPeriodicFlag = 0x40, kUpdateFlag = 0x10;

  explicit Rtc(Machine& m);

  // The periodic interrupt rate that register A selects, in Hz; 0 when the rate bits are 0.
  uint32_t periodic_hz() const { return periodic_hz_; }

 private:
  // What register A's rate bits select, worked out afresh.
  uint32_t selected_hz() const;
  uint8_t read_data();
  void write_data(uint8_t value);
  uint8_t read_time(uint8_t index) const;
  uint8_t read_status_c();
  void set_periodic_clock();
  // Periodic and update-ended flags for the events since register C was last read.
  uint8_t flags_since_read() const;
  // Raises IRQ 8 when an enabled flag is set and the line is not already up.
  void update_irq();
  // Arms the event for the next interrupt that could raise IRQ 8, if any.
  void arm();
  static void bios_clock_isr(void* ctx);

  Machine& m_;
  Event event_;
  RateClock periodic_;  // the periodic rate's edges, kept with register A's rate bits
  RateClock updates_;   // one update cycle per second, at the time of day's second boundaries
  uint8_t index_ = 0;
  bool nmi_masked_ = false;
  bool irq_line_ = false;  // IRQ 8 raised and register C not read since
  Time c_read_at_ = 0;     // register C last read (power-on counts as a read)
  // Each clock's count at that read: a flag is up once the next edge's moment has come.
  uint64_t periodic_read_count_ = 0;
  uint64_t update_read_count_ = 0;
  // The moments of those next edges (kNever while no periodic rate is selected), kept at hand:
  // register C is read at every interrupt.
  Time periodic_flag_at_ = kNever;
  Time update_flag_at_ = 0;
  uint32_t periodic_hz_ = 0;
  uint8_t cmos_[128] = {};
};

}  // namespace plovika
