// Hands scan-code bytes to the emulated keyboard at chosen virtual moments, through an event on
// the machine's scheduler, so a byte arrives between two port accesses as a real one would.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "host/key_script.h"
#include "platform/scheduler.h"

namespace plovika {
class Machine;
}

namespace plovika::host {

// The bytes of one key stroke (an E0h prefix and its code, or a modifier and a key) reach the
// controller this far apart, about the time a keyboard takes to send a byte; sent at the same
// moment, the second would overwrite the first in the controller's data port.
inline constexpr Time kByteGap = kMillisecond;

class KeyFeeder {
 public:
  explicit KeyFeeder(Machine& m);
  KeyFeeder(const KeyFeeder&) = delete;
  KeyFeeder& operator=(const KeyFeeder&) = delete;

  // Sends `bytes` from `at` on (not before now, and after what is already queued).
  void send(Time at, const std::vector<uint8_t>& bytes);
  // Queues a whole key script.
  void play(const std::vector<KeyAction>& actions);
  size_t pending() const { return queue_.size(); }

 private:
  struct Pending {
    Time at;
    uint8_t byte;
  };
  void fire();
  void arm_next();

  Machine& m_;
  std::deque<Pending> queue_;
  Event event_;
};

}  // namespace plovika::host
