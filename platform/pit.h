// The 8253/8254 timer's counter 0 at 1,193,182 Hz (ports 40h, 43h), IRQ 0, and the BIOS's own
// timer-tick handler that keeps the time of day.
#pragma once

#include <cstdint>

namespace plovika {

class Machine;

class Pit {
 public:
  explicit Pit(Machine& m);
  ~Pit();

 private:
  Machine& m_;
};

}  // namespace plovika
