// A per-tick text trace of the engine, and the detector of the end of a song's first pass.
//
// The trace has one tab-separated line per channel and tick under the header
//   tick order row tick_in_row channel period hz volume sample playing
// where `hz` is the rate at which the voice moves through its sample (step x mixing rate /
// 256, so vibrato and arpeggio show) and 0 when the channel is silent.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <ostream>

#include "sound/engine.h"

namespace plovika {

class TraceWriter {
 public:
  TraceWriter(std::ostream& out, uint32_t mixing_rate) : out_(out), rate_(mixing_rate) {}
  void Header();
  // Lines for the tick that SequencerTick has just played.
  void Tick(const SbEngine& e);

 private:
  std::ostream& out_;
  uint32_t rate_;
  uint64_t tick_ = 0;
};

// A song's first pass ends when play comes back to a row it has already played. A pattern
// loop's replays count as new play: when a loop jumps back, the rows it spans are forgotten.
class FirstPass {
 public:
  // Call after every SequencerTick. True when that tick began a second pass (it read a row
  // that this pass has played) or when the song has ended.
  bool Ended(const SbEngine& e);

 private:
  std::bitset<kOrderPositions * kRowsPerPattern> played_;
};

// Plays the song's first pass from a reset, tick by tick, writing the trace to `out`, and
// returns the number of ticks written. `after_tick` (may be empty) runs after each tick, where
// a player would mix. Stops after `max_ticks` if the pass never ends.
uint64_t TraceFirstPass(SbEngine& e, std::ostream& out, uint32_t mixing_rate, uint64_t max_ticks,
                        const std::function<void()>& after_tick = {});

}  // namespace plovika
