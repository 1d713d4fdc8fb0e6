// The table of operations every player of the sound system fills: the five music operations
// as one back-end carries them out. The sound system picks one back-end per card type and
// calls nothing else; each back-end keeps its song and card state to itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "sound/song_watch.h"

namespace plovika {

class MusicBackend {
 public:
  virtual ~MusicBackend() = default;

  // Takes the card settings; touches no hardware.
  virtual void init(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) = 0;
  // Loads the module that begins `offset` bytes before the end of `file` and sets the song's
  // restart position to 0. `file` is the caller's zero-terminated copy. True on success.
  virtual bool load(std::string_view file, int32_t offset) = 0;
  // Starts the card and the music; true when it plays.
  virtual bool start() = 0;
  // Stops the sound and gives the interrupts back; only after a start.
  virtual void stop() = 0;
  // Gives the song's memory back; after stop, or after a load that was never started.
  virtual void release() = 0;
  virtual void set_volume(uint8_t volume) = 0;

  // The song as it plays, for whoever watches it; nothing from a back-end that cannot tell.
  virtual SongWatch* watch() { return nullptr; }
};

}  // namespace plovika
