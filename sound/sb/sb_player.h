// The Sound Blaster player's output side: the card settings, the DSP, the DMA controller and
// the two interrupts that keep the card playing the mixer's output ring.
//
// The DMA controller runs auto-initialised over the ring and never stops; the mixer learns how
// far the card has played from the controller's current address. The DSP gets single-cycle
// transfers of 65,536 bytes that need not match the ring; its interrupt only starts the next
// one. The music is paced by the real-time clock's 1024 Hz interrupt: every tick divisor
// interrupts it runs one SequencerTick and one MixTick.
//
// Card type 1 is a Sound Blaster Pro or 16 (stereo, high-speed transfers), 2 a Sound Blaster
// (mono). The player serves the 8-bit DMA channels 0 to 3 and IRQs 0 to 7 only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/machine.h"
#include "platform/sound_card.h"
#include "sound/sb/sb_mixer.h"
#include "sound/sb/sb_sequencer.h"

namespace plovika {

struct SbCard {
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

class SbPlayer final : public MixOutput {
 public:
  explicit SbPlayer(Machine& m) : seq_(m), m_(m) {}
  SbPlayer(const SbPlayer&) = delete;
  SbPlayer& operator=(const SbPlayer&) = delete;

  // Stores the card settings and derives its ports; touches no hardware.
  void SbInit(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card);
  // Starts the card and the music; false when the card does not answer (nothing is installed
  // then) or when the settings or the song cannot be played.
  bool SbStart();
  // Stops the music, leaves the card reset at full volume and puts the interrupts back.
  void SbStop();
  void SbSetVolume(uint8_t v) { plovika::SbSetVolume(mixer_, v); }

  // The song, channels and sequencer the player runs; SbLoad and SbRelease work on it.
  SbSequencer& seq() { return seq_; }
  const SbSequencer& seq() const { return seq_; }
  const SbCard& card() const { return card_; }
  const Mixer& mixer() const { return mixer_; }
  bool stereo() const { return stereo_; }
  uint8_t time_constant() const { return time_constant_; }
  // The interrupts are the player's from SbStart until SbStop.
  bool installed() const { return installed_; }
  // How long the card plays what the ring holds beyond the last tick's output: one lead.
  Time lead_time() const;

  // Runs right after every SequencerTick, the pre-roll's included, before that tick's mix:
  // where a trace or a player command watches the song. Empty for the intro.
  void set_after_tick(std::function<void()> f) { after_tick_ = std::move(f); }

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
  void DspWrite(uint8_t b);
  void TimerWait(int intervals);
  bool DspReset();
  void set_mixer_register(uint8_t index, uint8_t value);
  void HaltOutput();
  void SetMixerChip();
  bool ResetCard();
  void InstallInterrupts();
  void RemoveInterrupts();
  // What this player can run with the settings and song it has.
  bool playable() const;
  void MixTick() { plovika::MixTick(seq_, mixer_, *this); }
  // One tick of the music: SequencerTick, the watcher, MixTick.
  void play_tick();

  // The interrupt handlers, as installed in the vector table.
  static void tick_interrupt(void* self);
  static void dsp_interrupt(void* self);

  SbSequencer seq_;
  SbCard card_;
  Mixer mixer_;
  Machine& m_;

  // Output variables.
  bool stereo_ = false;
  uint8_t time_constant_ = 0;
  uint8_t dma_page_ = 0;
  uint16_t dma_address_ = 0;
  IsrVector old_clock_vector_;
  IsrVector old_card_vector_;
  bool installed_ = false;
  uint8_t tick_counter_ = 0;
  std::function<void()> after_tick_;
};

// The time constant for a rate: 256 - ((1,000,000 div rate) >> s), s = 1 in stereo.
uint8_t time_constant_for(uint16_t rate, bool stereo);

}  // namespace plovika
