// The 8253/8254 timer's counter 0 at 1,193,182 Hz (ports 40h, 43h), its IRQ 0, and the BIOS's
// own timer-tick handler on vector 08h that keeps the tick count of the time of day.
//
// The count is a pure function of virtual time: no event per count, one event per output edge
// that raises IRQ 0. Counters 1 and 2 (refresh, speaker) are not modelled, nor the 8254's
// read-back command and BCD counting.
#pragma once

#include <cstdint>

#include "platform/scheduler.h"
#include "platform/time.h"

namespace plovika {

class Machine;

class Pit {
 public:
  // Its name on the port bus.
  static constexpr char kName[] = "PIT";
  static constexpr uint64_t kInputHz = 1193182;
  static constexpr uint16_t kCounter0Port = 0x40;
  static constexpr uint16_t kControlPort = 0x43;
  static constexpr uint8_t kVector = 0x08;
  // The BIOS data area's tick count (dword) and its midnight flag.
  static constexpr uint32_t kTickCount = 0x46C;
  static constexpr uint32_t kMidnight = 0x470;
  static constexpr uint32_t kTicksPerDay = 0x1800B0;

  explicit Pit(Machine& m);

  // Counter 0's value now, as a latch command would capture it. The program reads it in
  // tight loops: the usual case, a count running with no reload waiting and the clock a port
  // access on from the read before, is worked out without a call.
  uint16_t counter0();
  uint8_t mode() const { return mode_; }

 private:
  [[gnu::noinline]] uint16_t counter0_afresh();
  // What the counter shows after `p` input pulses since power-on, no reload waiting.
  uint16_t count_at(int64_t p) const;
  // The count `e` decrements after the load, for a shape_ that is plain.
  uint16_t plain_count(int64_t e) const {
    return static_cast<uint16_t>(reload_ - ((e & shape_.mask) << shape_.shift));
  }
  // Works out shape_ again for a new mode or reload.
  void shape_count();
  // Input clock pulses that have happened through `t`.
  int64_t pulses(Time t);
  // Moves a reload that waited for the end of a period into place once that moment has come.
  void settle();
  // Decrements since the count was loaded, or -1 before the load.
  int64_t elapsed();
  // The pulse (counted from power-on) of the next IRQ 0 edge after now, or -1 when none comes.
  int64_t next_edge();
  void arm();
  // The counter is read low byte, high byte, again and again: while nothing else asks for
  // care (a latch, a reload waiting, a count not running or not plain), a read is worked out
  // without a call.
  uint8_t read_counter0();
  [[gnu::noinline]] uint8_t read_counter0_afresh();
  // Works out plain_reads_ again after a change of what a read depends on.
  void check_plain_reads();
  void write_counter0(uint8_t value);
  void write_control(uint8_t value);
  void load(uint32_t reload);
  static void bios_timer_isr(void* ctx);

  Machine& m_;
  Event event_;
  RateClock input_{kInputHz, 1};
  RateCursor input_now_;  // the program reads the counter again and again, a port access apart
  uint8_t mode_ = 3;
  uint8_t access_ = 3;       // 1 low byte, 2 high byte, 3 low then high
  uint32_t reload_ = 65536;  // a written 0 counts 65,536
  int64_t load_pulse_ = 0;   // the input pulse that loads the count
  bool counting_ = true;     // false from a control word until its count is written
  uint16_t held_ = 0;        // what the counter shows while not counting
  bool pending_ = false;     // a new reload waits for the end of the running period
  int64_t pending_pulse_ = 0;
  uint32_t pending_reload_ = 0;
  // The count as reload - (decrements & mask) << shift, where the mode and reload allow it.
  struct CountShape {
    bool plain = false;
    int64_t mask = 0;
    int shift = 0;
  };
  CountShape shape_;
  bool plain_reads_ = false;  // a running plain count read low then high, nothing latched
  bool latched_ = false;
  uint16_t latch_ = 0;
  bool read_high_ = false;   // the read flip-flop: the next read gives the high byte
  bool write_high_ = false;  // the write flip-flop: the next write is the high byte
  uint8_t write_low_ = 0;
};

}  // namespace plovika
