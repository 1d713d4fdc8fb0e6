// The card's port traffic as voice operations.
#include "tests/gus_model/port_decoder.h"

#include <utility>

namespace plovika::gus_model {
namespace {

// Follows the card's select ports and turns each completed data access into an operation tagged
// with the voice and register last selected. Byte halves are held until the high port is accessed,
// which completes the value. Operations collect in order until take() removes them.
constexpr uint16_t kVoiceSelect = 0x102;
constexpr uint16_t kRegisterSelect = 0x103;
constexpr uint16_t kDataLow = 0x104;
constexpr uint16_t kDataHigh = 0x105;

}  // namespace

bool is_word_register(uint8_t reg) {
  // Voice registers are read back under their number with bit 7 set.
  if (reg >= 0x80 && reg < 0x8F) reg &= 0x7F;
  switch (reg) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05:
    case 0x09: case 0x0A: case 0x0B: case 0x42: case 0x43:
      return true;
    default:
      return false;
  }
}

void GusPortDecoder::out8(uint16_t port, uint8_t value) {
  switch (port - base_) {
    case kVoiceSelect:
      voice_ = value;
      ops_.push_back({value, kSelect, value});
      break;
    case kRegisterSelect:
      reg_ = value;
      break;
    case kDataLow:
      low_written_ = value;
      break;
    case kDataHigh:
      // For register 0x0B, a low byte 0x00 followed by 0x34 gives 0x3400; a byte register ignores
      // the held low byte.
      emit(is_word_register(reg_) ? static_cast<uint16_t>(value << 8 | low_written_) : value);
      break;
    default:
      break;
  }
}

void GusPortDecoder::out16(uint16_t port, uint16_t value) {
  if (port - base_ == kDataLow) {
    emit(value);
    return;
  }
  // Low byte first, as the halves belong to consecutive ports: a word at the voice select also
  // sets the register.
  out8(port, static_cast<uint8_t>(value));
  out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void GusPortDecoder::in8(uint16_t port, uint8_t value) {
  // Kept apart from the written half, so a read cannot disturb a write in progress.
  if (port - base_ == kDataLow) low_read_ = value;
  if (port - base_ == kDataHigh) {
    emit(is_word_register(reg_) ? static_cast<uint16_t>(value << 8 | low_read_) : value);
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

// Only the list is emptied; the selected voice and register carry over into later accesses.
VoiceOps GusPortDecoder::take() { return std::exchange(ops_, {}); }

}  // namespace plovika::gus_model
