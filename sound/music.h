// The sound system as the intro uses it: five operations, each told the card type, that pass
// on to the back-end for that card. Card type 3 (no sound) turns every one into a no-op that
// touches nothing; 0 is the hardware-voice card; every other value the Sound Blaster player.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace plovika {

class Machine;
class SbPlayer;

inline constexpr uint8_t kCardGus = 0;
inline constexpr uint8_t kCardNone = 3;

class SoundSystem {
 public:
  explicit SoundSystem(Machine& m);
  ~SoundSystem();

  void MusicInit(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card);
  // Loads the module that begins `offset` bytes before the end of `name` (offset negative).
  void MusicLoad(std::string_view name, int32_t offset, uint8_t card);
  void MusicStart(uint8_t card);
  void MusicStop(uint8_t card);
  void MusicSetVolume(uint8_t volume, uint8_t card);

  // Whether the last load succeeded; the intro never asks, the player command does.
  bool loaded() const { return loaded_; }
  // The Sound Blaster player, for the player command's position display and trace.
  SbPlayer& sb_player() { return *sb_; }

 private:
  std::unique_ptr<SbPlayer> sb_;
  bool loaded_ = false;
  bool started_ = false;
};

}  // namespace plovika
