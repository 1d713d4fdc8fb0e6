#include "sound/music.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "sound/sb/sb_player.h"

namespace plovika {

namespace {
// The hardware-voice card has no back-end in this program yet: its card type plays nothing.
bool UsesSoundBlaster(uint8_t card) { return card != kCardNone && card != kCardGus; }
}  // namespace

SoundSystem::SoundSystem(Machine& m) : sb_(std::make_unique<SbPlayer>(m)) {}
SoundSystem::~SoundSystem() = default;

void SoundSystem::MusicInit(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) {
  if (UsesSoundBlaster(card)) SbInit(*sb_, port, dma, rate, irq, card);
}

void SoundSystem::MusicLoad(std::string_view name, int32_t offset, uint8_t card) {
  if (!UsesSoundBlaster(card)) return;
  // The back-end gets its own zero-terminated copy of a name of at most 255 characters.
  char copy[256] = {};
  size_t length = std::min<size_t>(name.size(), 255);
  std::copy_n(name.data(), length, copy);
  // Like any zero-terminated name, it ends at its first zero byte.
  loaded_ = SbLoad(sb_->engine, std::string_view(copy, std::strlen(copy)), offset);
  sb_->engine.song.restart_position = 0;
}

void SoundSystem::MusicStart(uint8_t card) {
  // Starting after a failed load would play whatever the song tables half hold: play nothing.
  if (!UsesSoundBlaster(card) || !loaded_) return;
  started_ = true;
  SbStart(*sb_);
}

void SoundSystem::MusicStop(uint8_t card) {
  if (!UsesSoundBlaster(card)) return;
  if (started_) SbStop(*sb_);
  started_ = false;
  SbRelease(sb_->engine);
  loaded_ = false;
}

void SoundSystem::MusicSetVolume(uint8_t volume, uint8_t card) {
  if (UsesSoundBlaster(card)) SbSetVolume(*sb_, volume);
}

}  // namespace plovika
