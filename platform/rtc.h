// The real-time clock (MC146818): index port 70h, data port 71h, periodic interrupt on IRQ 8.
#pragma once

#include <cstdint>

namespace plovika {

class Machine;

class Rtc {
 public:
  explicit Rtc(Machine& m);
  ~Rtc();

 private:
  Machine& m_;
};

}  // namespace plovika
