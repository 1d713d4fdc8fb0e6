// The Sound Blaster sequencer seen through SongView, for the trace, the first-pass detector and
// the player command; and the trace of a first pass run straight on a sequencer.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

#include "sound/sb/sb_sequencer.h"
#include "sound/song_watch.h"

namespace plovika {

class SbSongView final : public SongView {
 public:
  // `mixing_rate` turns a channel's step into how fast it moves through its sample.
  SbSongView(const SbSequencer& e, uint32_t mixing_rate) : e_(e), rate_(mixing_rate) {}
  int song_length() const override { return e_.song.song_length; }
  int channel_count() const override { return e_.song.channel_count; }
  SongPosition position() const override;
  ChannelView channel(int k) const override;
  // The sequencer holds it: no card is asked.
  VoiceView voice(int k) override;

 private:
  const SbSequencer& e_;
  uint32_t rate_;
};

// Plays the song's first pass from a reset, tick by tick, writing the trace to `out`, and
// returns the number of ticks written. `after_tick` (may be empty) runs after each tick, where
// a player would mix. Stops after `max_ticks` if the pass never ends.
uint64_t trace_first_pass(SbSequencer& e, std::ostream& out, uint32_t mixing_rate,
                          uint64_t max_ticks, const std::function<void()>& after_tick = {});

}  // namespace plovika
