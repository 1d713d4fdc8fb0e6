// What a player tells about the song it plays, tick by tick: enough for a progress line, a
// per-tick trace and the detector of the end of the first pass. Each player answers from its
// own records, so a watcher needs to know nothing of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/time.h"

namespace plovika {

// The song position after the last tick.
struct SongPosition {
  uint8_t order = 0;  // the position of the row last read
  uint8_t row = 0;
  uint8_t tick_in_row = 0;
  bool row_read = false;    // the last tick read that row
  bool loop_jump = false;   // the last tick ended its row with a pattern-loop jump
  uint8_t loop_target = 0;  // the row that jump went back to
  bool song_ended = false;  // the player has stopped at the song's end
  bool jump_taken = false;  // the last tick took the jump SongWatch::jump_to asked for
  uint8_t speed = 0;        // ticks per row
  uint16_t tempo = 0;       // the player's own measure of the tick rate; only compared
};

// A channel's pattern-loop memory: the row its loop goes back to and the repeats still due.
struct PatternLoop {
  uint8_t start_row = 0;
  uint8_t count = 0;
};

// One channel after the last tick: what the song has set on it.
struct ChannelView {
  uint16_t period = 0;      // without vibrato or arpeggio
  uint8_t volume = 0;       // as heard, 0..64
  uint8_t sample = 0;       // the sample number last set, 0 for none
  uint8_t tick_in_row = 0;  // the channel's ticks since its row: a player may count per channel
  // Empty when the player does not tell; then no song is taken to loop for ever.
  std::optional<PatternLoop> loop;
};

// What a channel's voice does after the last tick.
struct VoiceView {
  uint64_t hz = 0;  // how fast it moves through its sample, vibrato included; 0 when silent
  bool playing = false;
};

class SongView {
 public:
  virtual ~SongView() = default;
  virtual int song_length() const = 0;
  virtual int channel_count() const = 0;
  virtual SongPosition position() const = 0;
  virtual ChannelView channel(int k) const = 0;
  // A player may have to ask its card, which takes the card's bus time: only a trace asks.
  virtual VoiceView voice(int k) = 0;
};

// A song as a player plays it.
class SongWatch : public SongView {
 public:
  // `f` runs right after every tick, before that tick is heard, wherever the player ticks (an
  // interrupt handler, as a rule). Empty to stop watching.
  virtual void set_after_tick(std::function<void()> f) = 0;
  // How long the card still plays output rendered before the last tick's: what is heard after
  // the last tick has been computed.
  virtual Time queued() const = 0;
  // Goes to the start of order position `order` (below song_length()) at the next tick, as a
  // position jump would, and plays on from there even after the song had ended: a player
  // command's seek. May be called before the song starts, to start it there.
  virtual void jump_to(int order) = 0;
  // Silences the channels whose bits are set in `channels` (bit k for channel k) from what the
  // card plays next on, and gives back the others: the song plays on in them, unheard.
  virtual void set_muted(uint32_t channels) = 0;
};

}  // namespace plovika
