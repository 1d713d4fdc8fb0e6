// Which back-end plays which card type. The hardware-voice player's back-end belongs in the
// kCardGus branch; until it is there that card plays nothing, as if no song had loaded.
#include <memory>

#include "sound/sb/sb_backend.h"
#include "sound/sb/sb_silent_song.h"
#include "sound/system/music.h"

namespace plovika {

std::unique_ptr<MusicBackend> MakeMusicBackend(Machine& m, uint8_t card) {
  if (card == kCardNone || card == kCardGus) return nullptr;
  return std::make_unique<SbBackend>(m);
}

std::unique_ptr<SilentSong> MakeSilentSong(Machine& m) { return std::make_unique<SbSilentSong>(m); }

}  // namespace plovika
