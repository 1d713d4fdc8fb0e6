// The Sound Blaster as the player drives it: its settings and the ports they give, the DSP's
// reset and commands, the mixer chip, and the DMA channel that plays the mixer's output ring.
// Everything goes through the machine's ports and DMA controllers; nothing here knows what
// stands behind the ports.
//
// The DMA controller runs auto-initialised over the ring and never stops; the mixer learns how
// far the card has played from the controller's current address. The DSP gets single-cycle
// transfers of 65,536 bytes that need not match the ring.
//
// Card type 1 is a Sound Blaster Pro or 16 (stereo, high-speed transfers), 2 a Sound Blaster
// (mono).
#pragma once

#include <cstdint>

#include "platform/sound_card.h"
#include "sound/sb/sb_mixer.h"

namespace plovika {

class Machine;

struct SbSettings {
  uint8_t type = 0;
  uint16_t base = 0;
  uint8_t irq = 0;
  uint8_t dma = 0;
  uint16_t rate = 0;  // mixing rate, output samples per second and side
  // Ports derived from the base.
  uint16_t mixer_index = 0;  // base + 4
  uint16_t mixer_data = 0;   // base + 5
  uint16_t reset = 0;        // base + 6
  uint16_t read_data = 0;    // base + A
  uint16_t write = 0;        // base + C: command or data; read: bit 7 busy
  uint16_t read_status = 0;  // base + E: bit 7 data available; read acknowledges the IRQ
};

// The time constant for a rate: 256 - ((1,000,000 div rate) >> s), s = 1 in stereo.
uint8_t time_constant_for(uint16_t rate, bool stereo);

class SbCard final : public MixOutput {
 public:
  explicit SbCard(Machine& m) : m_(m) {}

  // Stores the settings and derives the ports; touches nothing.
  void configure(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t type);
  const SbSettings& settings() const { return settings_; }
  bool stereo() const { return settings_.type == kCardSbPro; }

  // Silences the card, masks the 8-bit DMA channels, sets the mixer chip to full volume (and
  // stereo on a Pro) and resets the DSP; on its answer turns the speaker on. False when the
  // DSP does not answer.
  bool ResetCard();
  // A command or data byte to the DSP, after a bounded wait for it to be ready.
  void DspWrite(uint8_t b);
  // Reads the DSP's status: acknowledges its interrupt.
  void acknowledge();

  // Programs the card's DMA channel, auto-initialised, over `length` bytes at `address`.
  void ProgramDma(uint32_t address, uint16_t length);
  // Where ProgramDma put the ring: its 64 KiB page and the address within it.
  uint8_t dma_page() const { return dma_page_; }
  uint16_t dma_address() const { return dma_address_; }

  // MixOutput
  uint16_t ReadPlayPosition() override;
  void StartTransfer() override;

 private:
  // --- inner operations, in the order the card needs them ---
  void TimerWait(int intervals);
  bool DspReset();
  void set_mixer_register(uint8_t index, uint8_t value);
  void HaltOutput();
  void SetMixerChip();

  Machine& m_;
  SbSettings settings_;
  uint8_t dma_page_ = 0;
  uint16_t dma_address_ = 0;
};

}  // namespace plovika
