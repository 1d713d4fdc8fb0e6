// The card's port traffic as voice operations.
#include "tests/gus_model/port_decoder.h"

#include <utility>

#include "platform/gus_registers.h"

namespace plovika::gus_model {
void GusPortDecoder::out8(uint16_t port, uint8_t value) {
  switch (port - base_) {
    case gus_port::kVoiceSelect:
      voice_ = value;
      ops_.push_back({value, kSelect, value});
      break;
    case gus_port::kRegisterSelect:
      reg_ = value;
      break;
    case gus_port::kDataLow:
      // Only held: the op comes with the high byte, so the low byte has to be written first.
      low_written_ = value;
      break;
    case gus_port::kDataHigh:
      emit(gus_word_register(reg_) ? static_cast<uint16_t>(value << 8 | low_written_) : value);
      break;
    default:
      break;
  }
}

void GusPortDecoder::out16(uint16_t port, uint16_t value) {
  // A word at the data port is one complete value and one op; split into bytes it would depend on
  // the register's width.
  if (port - base_ == gus_port::kDataLow) {
    emit(value);
    return;
  }
  // Low port first, as the halves build on each other: 0905h at base + 102h selects voice 5, then
  // register 09h.
  out8(port, static_cast<uint8_t>(value));
  out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void GusPortDecoder::in8(uint16_t port, uint8_t value) {
  // Kept apart from the written low byte, so a read between two half writes leaves the pending
  // value intact.
  if (port - base_ == gus_port::kDataLow) low_read_ = value;
  if (port - base_ == gus_port::kDataHigh) {
    emit(gus_word_register(reg_) ? static_cast<uint16_t>(value << 8 | low_read_) : value);
  }
}

void GusPortDecoder::feed(const PortAccess& a) {
  if (!a.write) {
    in8(a.port, static_cast<uint8_t>(a.value));
  } else if (a.word) {
    out16(a.port, a.value);
  } else {
    out8(a.port, static_cast<uint8_t>(a.value));
  }
}

// Empties the list only; the selected voice and register stay, so later data still decodes without
// a new select.
VoiceOps GusPortDecoder::take() { return std::exchange(ops_, {}); }

}  // namespace plovika::gus_model
