// The gus player as a back-end of the sound system: the music operations on its GusPlayer,
// and its song through SongWatch, told after every update phase, when the card's
// voices hold what the tick asked of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "sound/gus/gus_player.h"
#include "sound/music_backend.h"

namespace plovika {

class Machine;

class GusBackend final : public MusicBackend, public SongWatch {
 public:
  explicit GusBackend(Machine& m) : player_(m) {}

  // The card takes the port and the DMA channel only: it plays at its own rate, on its own IRQ.
  void init(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) override;
  bool load(std::string_view file, int32_t offset) override;
  bool start() override { return player_.GusStart(); }
  void stop() override { player_.GusStop(); }
  void release() override { player_.GusRelease(); }
  void set_volume(uint8_t volume) override { player_.GusSetVolume(volume); }
  SongWatch* watch() override { return this; }
  const GusPlayer& player() const { return player_; }

  // SongWatch
  int song_length() const override { return player_.seq().song.song_length; }
  int channel_count() const override { return player_.seq().song.channel_count; }
  SongPosition position() const override;
  ChannelView channel(int k) const override;
  VoiceView voice(int k) override;
  void set_after_tick(std::function<void()> f) override { player_.set_after_update(std::move(f)); }
  // The voices play what they are told at once: nothing waits in a buffer.
  Time queued() const override { return 0; }
  void jump_to(int order) override { player_.seq().pending_jump = order; }
  void set_muted(uint32_t channels) override { player_.set_muted(channels); }

 private:
  GusPlayer player_;
};

}  // namespace plovika
