// The gus player: its settings, start, stop, release and volume, and the real-time
// clock interrupt that drives it 1024 times a second. The clock adds the tick step to a 32-bit
// accumulator at every interrupt; each carry is a tick of the sequencer. Four interrupts after
// a tick the voices about to restart are ramped down, and one interrupt later the update phase
// hands every channel's state to its voice and starts the tick's new notes together.
//
// Module channel k always plays on card voice k; the active voices above the channel count stay
// silent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/machine.h"
#include "sound/clock_ports.h"
#include "sound/gus/gus_card.h"
#include "sound/gus/gus_sequencer.h"

namespace plovika {

// Linear volume 0..64 to the card's logarithmic volume.
extern const std::array<uint16_t, 65> GusVolumeTable;
// The pan position of card voice `voice` when the song has `channels`, which is also the start
// pan of its channel: left, right, right, left over the first eight and over every voice of a
// song with more channels; the voices above eight that a smaller song leaves silent have
// positions of their own.
uint8_t gus_start_pan(int voice, int channels);

inline constexpr uint16_t kGusStartPhase = 20;  // so the first tick's phases come on time

class GusPlayer {
 public:
  explicit GusPlayer(Machine& m);
  GusPlayer(const GusPlayer&) = delete;
  GusPlayer& operator=(const GusPlayer&) = delete;

  // Stores the card's base port and DMA channel; touches no hardware.
  void GusInit(uint16_t port, uint16_t dma) { card_.configure(port, dma); }
  // Starts the loaded song: the tables, the song state, the pans, the card's output and the
  // clock interrupt. False, with nothing touched, when no song is loaded.
  bool GusStart();
  // Removes the clock interrupt, turns the card's output off and stops every voice.
  void GusStop();
  // Resets the card and forgets the song; the volume and the card settings stay.
  void GusRelease();
  // The interface volume v (0..255), heard from the next voice phase on.
  void GusSetVolume(uint8_t v);
  // The channels whose voices are held at silence from the next voice phase on, bit k for
  // channel k; the song plays on in them.
  void set_muted(uint32_t channels) { muted_ = channels; }

  // The card the player drives, and the song, channels, song state, frequency table and tick
  // step it runs; GusLoad fills the card and the sequencer's song.
  GusCard& card() { return card_; }
  const GusCard& card() const { return card_; }
  GusSequencer& seq() { return seq_; }
  const GusSequencer& seq() const { return seq_; }
  // The counter of clock interrupts that times the voice phases; a tick sets it to 0.
  uint16_t phase_counter() const { return phase_counter_; }

  // Runs after every update phase: where a trace or a test watches what the voices were told.
  // Empty for the intro.
  void set_after_update(std::function<void()> f) { after_update_ = std::move(f); }

 private:
  struct ClockSettings {
    uint8_t rate_select;
    uint8_t control;  // bit 6: periodic interrupt on; bit 0: IRQ 8 masked
  };
  // Swaps in the other clock settings and vector: the first call installs the clock interrupt,
  // the next removes it, and so on.
  void ToggleClockInterrupt();
  // The handler, as installed on vector 70h.
  static void clock_interrupt(void* self);
  // The two voice phases after a tick.
  void ramp_down_phase();
  void update_phase();
  uint16_t card_volume(int k, uint16_t channel_volume) const;
  void start_voice_at(const GusChannel& c, uint16_t offset);
  void set_sample_bounds(const GusChannel& c);
  void continue_new_sample(GusChannel& c);
  void update_voice(GusChannel& c);
  void start_notes();

  Machine& m_;
  GusCard card_;
  GusSequencer seq_;
  uint16_t music_volume_ = 255;  // the effective volume, 0..255
  uint32_t muted_ = 0;
  uint32_t tick_accumulator_ = 0;
  uint16_t phase_counter_ = kGusStartPhase;
  std::function<void()> after_update_;
  // The pair applied at the next toggle, and the pair in force. The removal leaves these fixed
  // values, whatever the clock was set to before the install.
  ClockSettings next_ = {kClockRate1024, kClockPeriodicOn};
  ClockSettings current_ = {kClockRate1024, kClockIrqMasked};
  IsrVector saved_vector_;
  bool installed_ = false;

  static constexpr uint8_t kClockPeriodicOn = 0x40;
  static constexpr uint8_t kClockIrqMasked = 0x01;
};

}  // namespace plovika
