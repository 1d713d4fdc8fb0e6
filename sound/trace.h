// A per-tick text trace of a playing song, and the detector of the end of a song's first pass.
// Both read a player only through its SongView, so they serve every player alike.
//
// The trace has one tab-separated line per channel and tick under the header
//   tick order row tick_in_row channel period hz volume sample playing
// where `hz` is the rate at which the voice moves through its sample (so vibrato and arpeggio
// show) and 0 when the channel is silent.
#pragma once

#include <bitset>
#include <cstdint>
#include <ostream>

#include "sound/module_format.h"
#include "sound/song_repeat.h"
#include "sound/song_watch.h"

namespace plovika {

class TraceWriter {
 public:
  explicit TraceWriter(std::ostream& out) : out_(out) {}
  void header();
  // Lines for the tick the player has just played.
  void tick(SongView& song);
  // Counts a tick that is not written, so the ticks after it keep their numbers.
  void skip() { ++tick_; }

 private:
  std::ostream& out_;
  uint64_t tick_ = 0;
};

// A song's first pass ends when play comes back to a row it has already played. A pattern
// loop's replays count as new play: when a loop jumps back, the rows it spans are forgotten.
// Loops that never run out would make that pass endless, so it also ends when the song's
// whole state comes back (see SongRepeat): the song loops for ever.
class FirstPass {
 public:
  // Call after every tick. True when that tick began a second pass (it read a row that this
  // pass has played), began a round the song has played, or when the song has ended.
  bool ended(const SongView& song);
  // Whether it ended because the song loops for ever.
  bool endless() const { return endless_; }

 private:
  bool came_back(const SongPosition& at);

  std::bitset<kOrderPositions * kRowsPerPattern> played_;
  SongRepeat repeat_;
  bool endless_ = false;
};

}  // namespace plovika
