// The Sound Blaster player as a back-end of the sound system: the music operations on its
// Sound Blaster player, and its song through SongWatch.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "sound/music_backend.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_player.h"
#include "sound/sb/sb_song_view.h"

namespace plovika {

class Machine;

class SbBackend final : public MusicBackend, public SongWatch {
 public:
  explicit SbBackend(Machine& m) : player_(m) {}

  void init(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) override;
  bool load(std::string_view file, int32_t offset) override;
  bool start() override { return player_.SbStart(); }
  void stop() override { player_.SbStop(); }
  void release() override { SbRelease(player_.seq()); }
  void set_volume(uint8_t volume) override { player_.SbSetVolume(volume); }
  SongWatch* watch() override { return this; }
  // The rate a card of type `card` plays when init asks it for `rate`: its time constant rounds
  // the rate, and a stereo card plays two bytes a frame.
  static uint32_t output_rate(uint8_t card, uint16_t rate);
  const SbPlayer& player() const { return player_; }

  // SongWatch
  int song_length() const override { return view().song_length(); }
  int channel_count() const override { return view().channel_count(); }
  SongPosition position() const override { return view().position(); }
  ChannelView channel(int k) const override { return view().channel(k); }
  VoiceView voice(int k) override { return view().voice(k); }
  void set_after_tick(std::function<void()> f) override { player_.set_after_tick(std::move(f)); }
  Time queued() const override { return player_.lead_time(); }
  void jump_to(int order) override { player_.seq().pending_jump = order; }
  void set_muted(uint32_t channels) override { player_.set_muted(channels); }

 private:
  SbSongView view() const { return {player_.seq(), player_.card().settings().rate}; }

  SbPlayer player_;
};

}  // namespace plovika
