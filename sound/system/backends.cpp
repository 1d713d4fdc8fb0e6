// The back-end of each player.
#include <memory>

#include "sound/gus/gus_backend.h"
#include "sound/sb/sb_backend.h"
#include "sound/sb/sb_player.h"
#include "sound/sb/sb_silent_song.h"
#include "sound/system/music.h"

namespace plovika {

std::unique_ptr<MusicBackend> make_music_backend(Machine& m, Player player) {
  switch (player) {
    case Player::kSoftwareMixing:
      return std::make_unique<SbBackend>(m);
    case Player::kHardwareVoices:
      return std::make_unique<GusBackend>(m);
    case Player::kNone:
      break;
  }
  // Callers must test for this null, as SoundSystem does before it uses a back-end.
  return nullptr;
}

std::unique_ptr<SilentSong> make_silent_song(Machine& m) {
  return std::make_unique<SbSilentSong>(m);
}

uint32_t sound_blaster_output_rate(SoundCard card, uint16_t rate) {
  const bool stereo = card == kCardSbPro;
  // The divisor is 256 minus the time constant: a constant of 211 leaves 45, so 22,222 bytes per
  // second, heard as 22,222 mono frames or 11,111 stereo ones.
  const uint32_t bytes_per_second = 1000000u / (256u - time_constant_for(rate, stereo));
  return stereo ? bytes_per_second / 2 : bytes_per_second;
}

}  // namespace plovika
