#include "sound/music.h"

#include "platform/machine.h"

namespace plovika {

// The Sound Blaster player is wired in as soon as its output side exists; until then every
// card plays nothing.
class SbPlayer {};

SoundSystem::SoundSystem(Machine& m) : m_(m) {}
SoundSystem::~SoundSystem() = default;

void SoundSystem::MusicInit(uint16_t, uint8_t, uint16_t, uint8_t, uint8_t) {}
void SoundSystem::MusicLoad(std::string_view, int32_t, uint8_t) {}
void SoundSystem::MusicStart(uint8_t) {}
void SoundSystem::MusicStop(uint8_t) {}
void SoundSystem::MusicSetVolume(uint8_t, uint8_t) {}

}  // namespace plovika
