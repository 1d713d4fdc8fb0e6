// The keyboard controller's data port 60h (set-1 scan codes, IRQ 1), its status port 64h, and
// the BIOS keyboard handler on vector 09h with its key buffer.
//
// Port 60h holds the last byte the host's keyboard sent; reading it does not remove it. The
// BIOS handler runs only while IRQ 1 is unmasked (and interrupts are enabled), so the key buffer
// fills only then; a request that waited while masked is taken when the line opens and reads
// whatever port 60h holds at that moment, as on a PC.
//
// The buffer and the shift state live in the BIOS data area, where a PC keeps them: head and
// tail at 0040:001Ah/001Ch, sixteen words from 0040:001Eh (head = tail means empty, so fifteen
// keys fit), shift flags at 0040:0017h/0018h, prefix and right-hand modifiers at 0040:0096h.
#pragma once

#include <cstdint>
#include <optional>

namespace plovika {

class Machine;

class Keyboard {
 public:
  // Its name on the port bus.
  static constexpr char kName[] = "keyboard controller";
  static constexpr uint16_t kDataPort = 0x60;
  static constexpr uint16_t kStatusPort = 0x64;
  static constexpr uint8_t kVector = 0x09;

  explicit Keyboard(Machine& m);
  ~Keyboard();

  // The host's keyboard sends one scan-code byte (E0h prefixes are bytes of their own). The
  // interrupt is taken at once if IRQ 1 and the interrupt flag allow.
  void send_scan_code(uint8_t code);
  // The BIOS buffer's oldest key as (scan code << 8) | character, removed; none when empty.
  std::optional<uint16_t> bios_pop();

 private:
  // The BIOS handler's work on one byte from port 60h.
  void handle(uint8_t code);
  // Shift, Ctrl, Alt and the lock keys; true when `scan` was one of them.
  bool track_modifier(uint8_t scan, bool extended, bool release);
  void push(uint16_t key);
  static void bios_keyboard_isr(void* ctx);

  Machine& m_;
  // The program was started from the command line, so the last code the keyboard sent is
  // the release of Enter.
  uint8_t data_ = 0x9C;
  bool output_full_ = false;
};

}  // namespace plovika
