// Turns the port accesses that reach the gus card into voice operations: voice
// selects at base + 102h, register selects at base + 103h, data at base + 104h (16 bits, or
// its low byte) and base + 105h (8 bits, or the high byte of a 16-bit value). Reads of the
// data ports become ops too, with the value the card gave. Every other port is passed over.
#pragma once

#include <cstdint>

#include "platform/port_bus.h"
#include "tests/gus_model/voice_op.h"

namespace plovika::gus_model {

class GusPortDecoder {
 public:
  explicit GusPortDecoder(uint16_t base) : base_(base) {}

  void out8(uint16_t port, uint8_t value);
  void out16(uint16_t port, uint16_t value);
  void in8(uint16_t port, uint8_t value);  // a read, and what it returned
  // One access as the port bus's watcher is told of it.
  void feed(const PortAccess& a);

  // The operations decoded since the last call.
  VoiceOps take();

 private:
  void emit(uint16_t value) { ops_.push_back({voice_, reg_, value}); }

  uint16_t base_;
  uint8_t voice_ = 0;
  uint8_t reg_ = 0;
  uint8_t low_written_ = 0;  // the low byte of a 16-bit value written in two halves
  uint8_t low_read_ = 0;
  VoiceOps ops_;
};

}  // namespace plovika::gus_model
