// The song state at a row read, packed into a key, and the set of keys played so far.
#include "sound/song_repeat.h"

namespace plovika {

namespace {

// False when the player keeps a channel's loop to itself.
bool state_key(const SongView& song, const SongPosition& at, std::string& key) {
  key = {static_cast<char>(at.order), static_cast<char>(at.row), static_cast<char>(at.speed),
         static_cast<char>(at.tempo & 0xFF), static_cast<char>(at.tempo >> 8)};
  for (int k = 0; k < song.channel_count(); ++k) {
    const std::optional<PatternLoop> loop = song.channel(k).loop;
    if (!loop) return false;
    key += static_cast<char>(loop->start_row);
    key += static_cast<char>(loop->count);
  }
  return true;
}

}  // namespace

bool SongRepeat::repeats(const SongView& song) {
  const SongPosition at = song.position();
  if (!at.row_read) return false;
  std::string key;
  if (!state_key(song, at, key)) return false;
  return !seen_.insert(std::move(key)).second;
}

}  // namespace plovika
