// The shape of a module that every player of it shares: how many channels, samples, order
// positions and rows per pattern there can be. The file's own layout, which these follow, is
// in formats/module_layout.h.
#pragma once

#include "formats/module_layout.h"

namespace plovika {

inline constexpr int kMaxChannels = 8;
inline constexpr int kSampleCount = formats::kModuleSamples;
inline constexpr int kOrderPositions = formats::kOrderEntries;
inline constexpr int kRowsPerPattern = formats::kPatternRows;

// The order position that play moves on to when a position ends, for `wanted` (the one after
// it, or a position jump's target, up to 255): positions count round the order table's 128,
// and one at or past the song's length gives way to the restart position. -1 when that lies
// past the length too: the song has ended (the restart position is 0 after every load, so
// only a song of length 0 ends). Where play starts (the song's start, a seek) is not moved on
// to: that position plays whatever the length.
inline constexpr int next_order_position(int wanted, int song_length, int restart) {
  int p = wanted % kOrderPositions;
  if (p >= song_length) p = restart;
  return p < song_length ? p : -1;
}

}  // namespace plovika
