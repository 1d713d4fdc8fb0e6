// The table of operations every player of the sound system fills: the five music operations
// as one back-end carries them out, and what a caller may ask of the card it drives. The sound
// system picks one back-end per card type and calls nothing else; each back-end keeps its song
// and card state to itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/time.h"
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

  // Lets virtual time run tick by tick until `done` says so after a tick or the next tick would
  // come at or after `limit`; then time stands at the last tick, or at `limit`. Only a started
  // back-end that no interrupt ticks (the one for no card) has anything to run: a card's
  // interrupts tick its back-end as the machine runs.
  virtual void run(Time, const std::function<bool()>&) {}
};

}  // namespace plovika
