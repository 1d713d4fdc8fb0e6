// The detector of songs that never end: a song whose whole state at the start of a row comes
// back plays the same rows again from there, for ever. Pattern loops can do that (two loop
// ends on one channel share its loop counter), and the end of a first pass never comes.
#pragma once

#include <string>
#include <unordered_set>

#include "sound/song_watch.h"

namespace plovika {

class SongRepeat {
 public:
  // Call after every tick. True when that tick read a row in a state the song has been in
  // before: position, row, speed, tempo and every channel's pattern loop. Always false for a
  // player that does not tell its channels' loops.
  bool repeats(const SongView& song);

 private:
  std::unordered_set<std::string> seen_;
};

}  // namespace plovika
