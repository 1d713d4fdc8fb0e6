// The Sound Blaster player: its start, stop and volume, and the two interrupts that keep the
// card playing the mixer's output ring. The music is paced by the real-time clock's 1024 Hz
// interrupt: every tick divisor interrupts it runs one SequencerTick and one MixTick. The
// card's own interrupt only starts its next transfer.
//
// The player serves the 8-bit DMA channels 0 to 3 and IRQs 0 to 7 only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/machine.h"
#include "sound/sb/sb_card.h"
#include "sound/sb/sb_mixer.h"
#include "sound/sb/sb_sequencer.h"

namespace plovika {

class SbPlayer {
 public:
  explicit SbPlayer(Machine& m) : seq_(m), card_(m), m_(m) {}
  SbPlayer(const SbPlayer&) = delete;
  SbPlayer& operator=(const SbPlayer&) = delete;

  // Stores the card settings and derives its ports; touches no hardware.
  void SbInit(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) {
    card_.configure(port, dma, rate, irq, card);
  }
  // Starts the card and the music; false when the card does not answer (nothing is installed
  // then) or when the settings or the song cannot be played.
  bool SbStart();
  // Stops the music, leaves the card reset at full volume and puts the interrupts back.
  void SbStop();
  void SbSetVolume(uint8_t v) { plovika::SbSetVolume(mixer_, v); }
  // The channels the mixer renders silent, bit k for channel k.
  void set_muted(uint32_t channels) { mixer_.muted = channels; }

  // The song, channels and sequencer the player runs; SbLoad and SbRelease work on it.
  SbSequencer& seq() { return seq_; }
  const SbSequencer& seq() const { return seq_; }
  // The card the player drives.
  SbCard& card() { return card_; }
  const SbCard& card() const { return card_; }
  const Mixer& mixer() const { return mixer_; }
  uint8_t time_constant() const { return time_constant_; }
  // The interrupts are the player's from SbStart until SbStop.
  bool installed() const { return installed_; }
  // How long the card plays what the ring holds beyond the last tick's output: one lead.
  Time lead_time() const;

  // Runs right after every SequencerTick, the pre-roll's included, before that tick's mix:
  // where a trace or a player command watches the song. Empty for the intro.
  void set_after_tick(std::function<void()> f) { after_tick_ = std::move(f); }

 private:
  void InstallInterrupts();
  void RemoveInterrupts();
  // What this player can run with the settings and song it has.
  bool playable() const;
  void MixTick() { plovika::MixTick(seq_, mixer_, card_); }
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
  uint8_t time_constant_ = 0;
  IsrVector old_clock_vector_;
  IsrVector old_card_vector_;
  bool installed_ = false;
  uint8_t tick_counter_ = 0;
  std::function<void()> after_tick_;
};

}  // namespace plovika
