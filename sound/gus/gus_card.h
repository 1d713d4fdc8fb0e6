// The gus card as the player drives it: its ports and registers, the reset and
// initialisation sequence, sample upload into card memory (programmed I/O or DMA), and the
// voice operations of the playback. Everything goes through the machine's ports, memory and
// DMA controllers; nothing here knows what stands behind the ports.
//
// Card addresses are byte addresses in the card's 1 MiB memory. The voice operations act on
// the voice last selected with select_voice().
#pragma once

#include <cstdint>

#include "platform/gus_registers.h"

namespace plovika {

class Machine;

// Voice control values the player writes.
inline constexpr uint8_t kGusVoiceStop = kGusStopped | kGusStop;
inline constexpr uint8_t kGusVoiceOnce = 0;
inline constexpr uint8_t kGusVoiceLoop = kGusLoop;
// The ramp control value that stops a volume ramp.
inline constexpr uint8_t kGusRampStop = kGusStopped | kGusStop;
// The 14 voices the player runs (written to the active-voice register as CDh), or one for each
// channel of a song with more.
inline constexpr int kGusActiveVoices = 14;

// A DMA channel and the card's DMA latch value for it.
struct GusDmaChannel {
  uint8_t number;
  uint8_t card_latch;  // 0: the card cannot use the channel
};
// Channels 1 to 7; nullptr for 0 (no DMA) and anything else.
const GusDmaChannel* gus_dma_channel_of(uint16_t channel);
// The value of the DMA start address register for card `address`: address bits 19..4, which a
// 16-bit channel (`wide`) takes as a word address inside the 256 KB bank.
uint16_t gus_dma_card_address(uint32_t address, bool wide);

class GusCard {
 public:
  explicit GusCard(Machine& m) : m_(m) {}
  Machine& machine() { return m_; }

  // The card's base port and DMA channel (0: samples go by programmed I/O). Touches nothing.
  void configure(uint16_t port, uint16_t dma);
  uint16_t port() const { return port_; }
  uint16_t dma() const { return dma_; }
  // Whether samples go by DMA: a channel is configured and the card can reach it.
  bool uploads_by_dma() const;

  // --- register access ---
  void select_voice(uint8_t voice);
  void write8(uint8_t reg, uint8_t value);
  void write16(uint8_t reg, uint16_t value);
  uint8_t read8(uint8_t reg);
  uint16_t read16(uint8_t reg);
  // `reads` reads of the mix control port: the card's bus delay.
  void delay(int reads);

  // --- reset and upload ---
  void GusReset();
  // Writes the 2 * words bytes at physical address `source` (plus the copies of the last byte
  // that the method needs) into card memory from `address`; returns the next free address.
  // By DMA the two copies are first written into memory behind the block at `source`.
  uint32_t GusUpload(uint32_t source, uint32_t words, uint32_t address);
  // One DMA transfer of `bytes` (even) bytes from physical `source` to card `address`, waiting
  // for the channel's terminal count (or the time-out). The next free address is address + bytes.
  void GusDmaBlock(uint32_t source, uint32_t bytes, uint32_t address);

  // --- voice operations, on the selected voice ---
  void set_current_address(uint32_t address);  // with its wait of 6 reads
  void set_end_address(uint32_t address);
  void set_loop_start(uint32_t address);
  void set_voice_control(uint8_t value);
  void wait();  // 6 reads of the mix control port
  void ramp_volume(uint16_t from, uint16_t to);
  void set_volume(uint16_t value);  // at once: ramp stopped, then the value
  // The current address's low 16 bits, as read back through the read registers.
  uint16_t current_address_low16();
  // Whether the voice's wave runs, as its voice control reads back: neither stopped at its
  // end nor told to stop. Selects `voice`.
  bool voice_runs(uint8_t voice);
  // The voices the next reset makes active: kGusActiveVoices to 32.
  void set_active_voices(int voices) { voices_ = voices; }
  int active_voices() const { return voices_; }
  // The chip's updates per second with the voices the reset makes active: the rate at which a
  // voice steps through its sample by its frequency register.
  uint32_t update_rate() const { return kGusVoiceClock / static_cast<uint32_t>(voices_); }

 private:
  void out(uint16_t offset, uint8_t value);
  uint8_t in(uint16_t offset);
  void write_address(uint8_t high_reg, uint32_t address);
  void acknowledge();
  void program_latches(uint8_t card_latch);
  void poke(uint32_t address, uint8_t value);
  uint32_t upload_by_io(uint32_t source, uint32_t words, uint32_t address);
  uint32_t upload_by_dma(uint32_t source, uint32_t words, uint32_t address);
  void program_controller(const GusDmaChannel& c, uint32_t source, uint32_t bytes);
  void end_dma(const GusDmaChannel& c);
  bool wait_for_transfer(const GusDmaChannel& c);

  Machine& m_;
  uint16_t port_ = 0x220;
  uint16_t dma_ = 1;
  int voices_ = kGusActiveVoices;
};

}  // namespace plovika
