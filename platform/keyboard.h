// The keyboard controller's data port 60h (set-1 scan codes, IRQ 1) and the BIOS keyboard
// handler with its key buffer, which fills only while IRQ 1 is unmasked.
#pragma once

#include <cstdint>
#include <optional>

namespace plovika {

class Machine;

class Keyboard {
 public:
  explicit Keyboard(Machine& m);
  ~Keyboard();

  // The host's keyboard sends one scan-code byte (E0h prefixes are bytes of their own).
  void send_scan_code(uint8_t code);
  // The BIOS buffer's oldest key as (scan code << 8) | character, removed; none when empty.
  std::optional<uint16_t> bios_pop();

 private:
  Machine& m_;
};

}  // namespace plovika
