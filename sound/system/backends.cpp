// The back-end of each player: the one place that knows every back-end.
#include <memory>

#include "sound/gus/gus_backend.h"
#include "sound/sb/sb_backend.h"
#include "sound/sb/sb_silent_song.h"
#include "sound/system/music.h"

namespace plovika {

namespace {

template <typename Backend>
std::unique_ptr<MusicBackend> make(Machine& m) {
  return std::make_unique<Backend>(m);
}

// Indexed by Player.
constexpr std::unique_ptr<MusicBackend> (*kBackends[])(Machine&) = {
    &make<SbSilentBackend>, &make<GusBackend>, &make<SbBackend>};
static_assert(std::size(kBackends) == kPlayers);

}  // namespace

std::unique_ptr<MusicBackend> make_music_backend(Machine& m, Player player) {
  return kBackends[static_cast<size_t>(player)](m);
}

}  // namespace plovika
