// The back-end of each player. The hardware-voice player's belongs in its case; until it is
// there, that card type plays nothing, as if no song had loaded.
#include <memory>

#include "sound/sb/sb_backend.h"
#include "sound/sb/sb_silent_song.h"
#include "sound/system/music.h"

namespace plovika {

std::unique_ptr<MusicBackend> make_music_backend(Machine& m, Player player) {
  switch (player) {
    case Player::kSoftwareMixing:
      return std::make_unique<SbBackend>(m);
    case Player::kHardwareVoices:
    case Player::kNone:
      break;
  }
  return nullptr;
}

std::unique_ptr<SilentSong> make_silent_song(Machine& m) {
  return std::make_unique<SbSilentSong>(m);
}

}  // namespace plovika
