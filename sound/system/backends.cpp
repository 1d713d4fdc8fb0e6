// The back-end of each player: the one place that knows every back-end.
#include <memory>

#include "sound/gus/gus_backend.h"
#include "sound/sb/sb_backend.h"
#include "sound/sb/sb_silent_backend.h"
#include "sound/system/music.h"

namespace plovika {

namespace {

template <typename Backend>
std::unique_ptr<MusicBackend> make(Machine& m) {
  return std::make_unique<Backend>(m);
}

// A card that plays the rate asked for: the voices' speeds are given for it.
uint32_t as_asked(uint8_t, uint16_t rate) { return rate; }

struct BackendRow {
  std::unique_ptr<MusicBackend> (*make)(Machine&);
  uint32_t (*output_rate)(uint8_t card, uint16_t rate);
};

// Indexed by Player.
constexpr BackendRow kBackends[] = {
    {&make<SbSilentBackend>, &as_asked},
    {&make<GusBackend>, &as_asked},
    {&make<SbBackend>, &SbBackend::output_rate},
};
static_assert(std::size(kBackends) == kPlayers);

}  // namespace

std::unique_ptr<MusicBackend> make_music_backend(Machine& m, Player player) {
  return kBackends[static_cast<size_t>(player)].make(m);
}

uint32_t card_output_rate(uint8_t card, uint16_t rate) {
  return kBackends[static_cast<size_t>(player_for(card))].output_rate(card, rate);
}

}  // namespace plovika
