#include "platform/pic.h"

namespace plovika {

Pic::Pic(PortBus& bus) {
  chip_[0].base = 0x08;
  chip_[1].base = 0x70;
  // As the BIOS leaves them: timer, keyboard and the cascade open on the master; the clock open
  // on the slave (its periodic interrupt is off until a program turns it on).
  chip_[0].imr = 0xB8;
  chip_[1].imr = 0xFE;
  PortHandler h;
  h.ctx = this;
  h.in = [](void* pic, uint16_t port) { return static_cast<Pic*>(pic)->read(port); };
  h.out = [](void* pic, uint16_t port, uint8_t v) { static_cast<Pic*>(pic)->write(port, v); };
  bus.map(kName, 0x20, 0x21, h);
  bus.map(kName, 0xA0, 0xA1, h);
}

void Pic::raise(int irq) {
  if (irq < 8) {
    chip_[0].irr |= static_cast<uint8_t>(1 << irq);
  } else {
    chip_[1].irr |= static_cast<uint8_t>(1 << (irq - 8));
  }
  update_requested();
}

int Pic::grantable(const Chip& chip, uint8_t cascade) {
  // Line 0 comes first: the lowest line that is requested or in service decides, and one in
  // service blocks itself and every line below it in priority.
  const unsigned either = static_cast<unsigned>((chip.irr & ~chip.imr) | cascade | chip.isr);
  if (either == 0) return -1;
  const int line = __builtin_ctz(either);
  return chip.isr >> line & 1 ? -1 : line;
}

std::optional<uint8_t> Pic::acknowledge() {
  if (!requested()) return std::nullopt;
  // The slave's line, worked out once: it decides whether the master sees its cascade line 2
  // requested, and is the one taken when that line is granted.
  const int sl = grantable(chip_[1], 0);
  const auto cascade = static_cast<uint8_t>(!(chip_[0].imr & 0x04) && sl >= 0 ? 0x04 : 0);
  const int line = grantable(chip_[0], cascade);
  if (line < 0) return std::nullopt;
  auto bit = static_cast<uint8_t>(1 << line);
  chip_[0].isr |= bit;
  if (line == 2 && !(chip_[0].irr & 0x04)) {
    auto sbit = static_cast<uint8_t>(1 << sl);
    chip_[1].irr &= static_cast<uint8_t>(~sbit);
    chip_[1].isr |= sbit;
    update_requested();
    return static_cast<uint8_t>(chip_[1].base + sl);
  }
  chip_[0].irr &= static_cast<uint8_t>(~bit);
  update_requested();
  return static_cast<uint8_t>(chip_[0].base + line);
}

uint8_t Pic::read(uint16_t port) const {
  const Chip& chip = chip_[port >= 0xA0];
  if (port & 1) return chip.imr;
  return chip.read_isr ? chip.isr : chip.irr;
}

void Pic::write(uint16_t port, uint8_t value) {
  Chip& chip = chip_[port >= 0xA0];
  if (port & 1) {
    chip.imr = value;
    update_requested();
    return;
  }
  if (value == 0x20) {  // non-specific EOI: the highest-priority (lowest) line in service ends
    chip.isr &= static_cast<uint8_t>(chip.isr - 1);
  } else if ((value & 0xF8) == 0x60) {  // specific EOI
    chip.isr &= static_cast<uint8_t>(~(1 << (value & 7)));
  } else if (value == 0x0A || value == 0x0B) {  // OCW3: choose IRR or ISR for reads
    chip.read_isr = value == 0x0B;
  }
}

}  // namespace plovika
