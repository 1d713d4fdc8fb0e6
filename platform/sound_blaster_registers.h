// The Sound Blaster's ports, DSP commands and mixer chip registers, by one name for the
// emulated card and for the player's driver.
#pragma once

#include <cstdint>

namespace plovika {

// Ports, as offsets from the card's base 2x0.
namespace sb_port {
inline constexpr uint16_t kMixerIndex = 0x4;  // the Pro's mixer chip
inline constexpr uint16_t kMixerData = 0x5;
inline constexpr uint16_t kReset = 0x6;
inline constexpr uint16_t kReadData = 0xA;
inline constexpr uint16_t kWrite = 0xC;       // commands and their arguments; reads: busy
inline constexpr uint16_t kReadStatus = 0xE;  // reads: data waiting; acknowledges the interrupt
}  // namespace sb_port

// Bit 7 of the write port (busy) and of the read status port (data waiting).
inline constexpr uint8_t kSbStatusBit = 0x80;
// What the DSP answers once a reset ends.
inline constexpr uint8_t kSbReadyAnswer = 0xAA;

// DSP commands. The ones with arguments take a byte (direct output, time constant,
// identification) or a little-endian word of length - 1 (the single-cycle output, block size
// and silence).
namespace dsp_cmd {
inline constexpr uint8_t kDirectOutput = 0x10;
inline constexpr uint8_t kSingleCycleOutput = 0x14;  // 8-bit DMA, length - 1
inline constexpr uint8_t kAutoInitOutput = 0x1C;     // 8-bit DMA, the block size
inline constexpr uint8_t kTimeConstant = 0x40;
inline constexpr uint8_t kBlockSize = 0x48;  // for the high-speed and auto-initialise outputs
inline constexpr uint8_t kSilence = 0x80;
inline constexpr uint8_t kHighSpeedAutoInitOutput = 0x90;
inline constexpr uint8_t kHighSpeedOutput = 0x91;  // single-cycle; deaf until the block ends
inline constexpr uint8_t kHaltDma = 0xD0;
inline constexpr uint8_t kSpeakerOn = 0xD1;
inline constexpr uint8_t kSpeakerOff = 0xD3;
inline constexpr uint8_t kContinueDma = 0xD4;
inline constexpr uint8_t kIdentify = 0xE0;  // answers the byte inverted
inline constexpr uint8_t kVersion = 0xE1;   // major, then minor
inline constexpr uint8_t kRaiseIrq = 0xF2;
}  // namespace dsp_cmd

// The Pro's mixer chip registers.
namespace sb_mixer_reg {
inline constexpr uint8_t kReset = 0x00;
inline constexpr uint8_t kMonoMaster = 0x02;  // the older master volume, both sides at once
inline constexpr uint8_t kVoice = 0x04;       // volume pair: bits 7-5 left, 3-1 right
inline constexpr uint8_t kOutput = 0x0E;
inline constexpr uint8_t kMaster = 0x22;  // volume pair
}  // namespace sb_mixer_reg

// The output register's stereo bit.
inline constexpr uint8_t kSbMixerStereo = 0x02;

}  // namespace plovika
