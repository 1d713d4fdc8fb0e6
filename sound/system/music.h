// The sound system as the intro uses it: five operations, each told the card type, that pass
// on to the back-end for that card. Card type 3 (no sound) turns every one into a no-op that
// touches nothing; 0 is the gus card; every other value the Sound Blaster player.
// Each back-end is made the first time its card type is used and kept from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/sound_card.h"
#include "sound/music_backend.h"
#include "sound/song_watch.h"

namespace plovika {

class Machine;

// Which player a card type uses, tested in this order: none for 3, the gus player
// for 0, the Sound Blaster player for any other value.
enum class Player { kNone, kGus, kSb };
inline constexpr size_t kPlayers = 3;
Player player_for(uint8_t card);

// The back-end of a player, from the table of every back-end. The one for no sound plays the
// song silently for whoever watches it; the sound system itself never makes it.
std::unique_ptr<MusicBackend> make_music_backend(Machine& m, Player player);
// The rate a card of type `card` really plays at when MusicInit asks it for `rate`, and so
// the rate its song's voices are given for: the rate asked, unless the card rounds it.
uint32_t card_output_rate(uint8_t card, uint16_t rate);

using BackendMaker = std::function<std::unique_ptr<MusicBackend>(Machine& m, Player player)>;

class SoundSystem {
 public:
  // `make` gives the back-end of a player; a test may hand in its own.
  explicit SoundSystem(Machine& m, BackendMaker make = &make_music_backend);
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  void MusicInit(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card);
  // Loads the module that begins `offset` bytes before the end of `name` (offset negative).
  void MusicLoad(std::string_view name, int32_t offset, uint8_t card);
  void MusicStart(uint8_t card);
  void MusicStop(uint8_t card);
  void MusicSetVolume(uint8_t volume, uint8_t card);

  // The intro never asks these; the player command does.
  // Whether the last load succeeded.
  bool loaded() const { return loaded_; }
  // Whether the last start set the music playing.
  bool playing() const { return playing_; }
  // The song of the card's back-end; nothing for no sound or a card without a back-end.
  SongWatch* watch(uint8_t card);

 private:
  MusicBackend* backend(uint8_t card);

  Machine& m_;
  BackendMaker make_;
  // One slot per player, indexed by Player.
  std::unique_ptr<MusicBackend> backends_[kPlayers];
  bool made_[kPlayers] = {};
  bool loaded_ = false;
  bool started_ = false;
  bool playing_ = false;
};

}  // namespace plovika
