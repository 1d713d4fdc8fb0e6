// The gus card's ports, register numbers and register bits, by one name for the emulated card
// and for the player's card layer that drives it.
#pragma once

#include <cstdint>

namespace plovika {

// Ports, as offsets from the card's base 2x0.
namespace gus_port {
inline constexpr uint16_t kMixControl = 0x000;  // write only
inline constexpr uint16_t kIrqStatus = 0x006;
inline constexpr uint16_t kLatch = 0x00B;  // the DMA or IRQ latch, as mix control chose
inline constexpr uint16_t kRegisterControl = 0x00F;
inline constexpr uint16_t kVoiceSelect = 0x102;
inline constexpr uint16_t kRegisterSelect = 0x103;
inline constexpr uint16_t kDataLow = 0x104;
inline constexpr uint16_t kDataHigh = 0x105;
inline constexpr uint16_t kMemoryData = 0x107;
}  // namespace gus_port

// Mix control bits.
inline constexpr uint8_t kGusLineInOff = 0x01, kGusLineOutOff = 0x02;
inline constexpr uint8_t kGusLatchesEnabled = 0x08, kGusIrqLatchSelect = 0x40;

// The chip's update clock: updates per second times active voices.
inline constexpr uint32_t kGusVoiceClock = 617400;

// IRQ status bits (2x6).
inline constexpr uint8_t kGusIrqDmaTc = 0x80;

// Register numbers, as written to the register select port.
namespace gus_reg {
inline constexpr uint8_t kVoiceControl = 0x00;
inline constexpr uint8_t kFrequency = 0x01;
inline constexpr uint8_t kLoopStartHigh = 0x02;
inline constexpr uint8_t kLoopStartLow = 0x03;
inline constexpr uint8_t kEndHigh = 0x04;
inline constexpr uint8_t kEndLow = 0x05;
inline constexpr uint8_t kRampRate = 0x06;
inline constexpr uint8_t kRampStart = 0x07;
inline constexpr uint8_t kRampEnd = 0x08;
inline constexpr uint8_t kVolume = 0x09;
inline constexpr uint8_t kCurrentHigh = 0x0A;
inline constexpr uint8_t kCurrentLow = 0x0B;
inline constexpr uint8_t kPan = 0x0C;
inline constexpr uint8_t kRampControl = 0x0D;
inline constexpr uint8_t kActiveVoices = 0x0E;
inline constexpr uint8_t kReadBit = 0x80;  // a voice register read back
inline constexpr uint8_t kDmaControl = 0x41;
inline constexpr uint8_t kDmaAddress = 0x42;
inline constexpr uint8_t kMemoryLow = 0x43;
inline constexpr uint8_t kMemoryHigh = 0x44;
inline constexpr uint8_t kTimerControl = 0x45;
inline constexpr uint8_t kSamplingControl = 0x49;
inline constexpr uint8_t kReset = 0x4C;
inline constexpr uint8_t kIrqSource = 0x8F;
}  // namespace gus_reg

// Whether register `reg` (its read bit aside) holds 16 bits, which a write commits from both
// data ports; the others hold 8 bits on the data-high port.
constexpr bool gus_word_register(uint8_t reg) {
  switch (reg & static_cast<uint8_t>(~gus_reg::kReadBit)) {
    case gus_reg::kFrequency:
    case gus_reg::kLoopStartHigh:
    case gus_reg::kLoopStartLow:
    case gus_reg::kEndHigh:
    case gus_reg::kEndLow:
    case gus_reg::kVolume:
    case gus_reg::kCurrentHigh:
    case gus_reg::kCurrentLow:
    case gus_reg::kDmaAddress:
    case gus_reg::kMemoryLow:
      return true;
    default:
      return false;
  }
}

// Voice control and ramp control share these bits.
inline constexpr uint8_t kGusStopped = 0x01, kGusStop = 0x02, kGusLoop = 0x08;
inline constexpr uint8_t kGusBidirectional = 0x10, kGusDown = 0x40;

// Reset register bits.
inline constexpr uint8_t kGusRun = 0x01, kGusDacEnable = 0x02, kGusIrqEnable = 0x04;

// DMA control bits (41h). Bit 6 is the width of the data when written, and reads back as
// the terminal count still to be acknowledged.
inline constexpr uint8_t kGusDmaEnable = 0x01, kGusDmaToHost = 0x02;
inline constexpr uint8_t kGusDma16BitChannel = 0x04, kGusDmaTcIrq = 0x20;
inline constexpr uint8_t kGusDma16BitData = 0x40, kGusDmaTcPending = 0x40;
inline constexpr uint8_t kGusDmaInvert = 0x80;  // the samples' top bit

}  // namespace plovika
