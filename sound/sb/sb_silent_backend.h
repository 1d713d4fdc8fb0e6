// The back-end for no card: the Sound Blaster player's sequencer run with nothing behind it.
// Each tick comes when the player's clock interrupt would bring it, but only as run() lets
// time pass; nothing is mixed, heard or installed. What a trace of a soundless machine plays.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "sound/music_backend.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_sequencer.h"
#include "sound/sb/sb_song_view.h"
#include "sound/song_watch.h"

namespace plovika {

class SbSilentBackend final : public MusicBackend, public SongWatch {
 public:
  explicit SbSilentBackend(Machine& m) : seq_(m) {}
  ~SbSilentBackend() override { SbRelease(seq_); }
  SbSilentBackend(const SbSilentBackend&) = delete;
  SbSilentBackend& operator=(const SbSilentBackend&) = delete;

  // Only the rate counts: the voices' speeds are given for it.
  void init(uint16_t, uint8_t, uint16_t rate, uint8_t, uint8_t) override { rate_ = rate; }
  bool load(std::string_view file, int32_t offset) override;
  bool start() override { return true; }
  void stop() override {}
  void release() override { SbRelease(seq_); }
  void set_volume(uint8_t) override {}
  SongWatch* watch() override { return this; }
  void run(Time limit, const std::function<bool()>& done) override;

  // SongWatch
  int song_length() const override { return view().song_length(); }
  int channel_count() const override { return view().channel_count(); }
  SongPosition position() const override { return view().position(); }
  ChannelView channel(int k) const override { return view().channel(k); }
  VoiceView voice(int k) override { return view().voice(k); }
  void set_after_tick(std::function<void()> f) override { after_tick_ = std::move(f); }
  Time queued() const override { return 0; }
  void jump_to(int order) override { seq_.pending_jump = order; }
  // Nothing is heard anyway.
  void set_muted(uint32_t) override {}

 private:
  SbSongView view() const { return {seq_, rate_}; }

  SbSequencer seq_;
  uint16_t rate_ = 0;
  std::function<void()> after_tick_;
};

}  // namespace plovika
