// The two 8259 interrupt controllers of an AT: master at 20h/21h (IRQ 0-7, vectors 08h-0Fh),
// slave at A0h/A1h (IRQ 8-15, vectors 70h-77h) cascaded through the master's IRQ 2.
//
// Lines are edge-triggered: raise() latches a request; the request waits while its line is
// masked or a line of equal or higher priority is in service. A non-specific end of interrupt
// (20h to the command port) ends the highest-priority line in service.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/port_bus.h"

namespace plovika {

class Pic {
 public:
  // Its name on the port bus.
  static constexpr char kName[] = "PIC";
  explicit Pic(PortBus& bus);

  void raise(int irq);
  // Whether any unmasked line has a request latched: asked after every access, it is almost
  // always no, which settles it without working out priorities. Kept up to date wherever a
  // request or a mask changes, so that the question is one load.
  bool requested() const { return requested_; }
  // The processor takes the request it would take now, if any: its lines go in service.
  // Returns its vector, or nothing when no request can be taken.
  std::optional<uint8_t> acknowledge();

  uint8_t master_mask() const { return chip_[0].imr; }
  uint8_t slave_mask() const { return chip_[1].imr; }
  uint8_t in_service(int chip) const { return chip_[chip].isr; }

 private:
  struct Chip {
    uint8_t irr = 0;
    uint8_t isr = 0;
    uint8_t imr = 0xFF;
    uint8_t base = 0;
    bool read_isr = false;
  };
  // Highest-priority line of `chip` that would be granted now, or -1; `cascade` (04h or 0) is
  // the master's line 2 when the slave has a line to grant.
  static int grantable(const Chip& chip, uint8_t cascade);
  uint8_t read(uint16_t port) const;
  void write(uint16_t port, uint8_t value);
  void update_requested() {
    requested_ = ((chip_[0].irr & ~chip_[0].imr) | (chip_[1].irr & ~chip_[1].imr)) != 0;
  }

  Chip chip_[2];
  bool requested_ = false;
};

}  // namespace plovika
