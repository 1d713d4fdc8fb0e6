#include "sound/system/music.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace plovika {

SoundSystem::SoundSystem(Machine& m, BackendMaker make) : m_(m), make_(std::move(make)) {}
SoundSystem::~SoundSystem() = default;

Player player_for(uint8_t card) {
  if (card == kCardNone) return Player::kNone;
  return card == kCardGus ? Player::kGus : Player::kSb;
}

MusicBackend* SoundSystem::backend(uint8_t card) {
  const Player player = player_for(card);
  if (player == Player::kNone) return nullptr;  // touches nothing, makes nothing
  const auto slot = static_cast<size_t>(player);
  if (!made_[slot]) {
    backends_[slot] = make_(m_, player);
    made_[slot] = true;
  }
  return backends_[slot].get();
}

SongWatch* SoundSystem::watch(uint8_t card) {
  MusicBackend* b = backend(card);
  return b ? b->watch() : nullptr;
}

void SoundSystem::MusicInit(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) {
  if (MusicBackend* b = backend(card)) b->init(port, dma, rate, irq, card);
}

void SoundSystem::MusicLoad(std::string_view name, int32_t offset, uint8_t card) {
  MusicBackend* b = backend(card);
  if (!b) return;
  // The back-end gets its own zero-terminated copy of a name of at most 255 characters.
  char copy[256] = {};
  size_t length = std::min<size_t>(name.size(), 255);
  std::copy_n(name.data(), length, copy);
  // Like any zero-terminated name, it ends at its first zero byte.
  loaded_ = b->load(std::string_view(copy, std::strlen(copy)), offset);
}

void SoundSystem::MusicStart(uint8_t card) {
  MusicBackend* b = backend(card);
  // Starting after a failed load would play whatever the song tables half hold: play nothing.
  if (!b || !loaded_) return;
  started_ = true;
  playing_ = b->start();
}

void SoundSystem::MusicStop(uint8_t card) {
  MusicBackend* b = backend(card);
  if (!b) return;
  if (started_) b->stop();
  started_ = false;
  playing_ = false;
  b->release();
  loaded_ = false;
}

void SoundSystem::MusicSetVolume(uint8_t volume, uint8_t card) {
  if (MusicBackend* b = backend(card)) b->set_volume(volume);
}

}  // namespace plovika
