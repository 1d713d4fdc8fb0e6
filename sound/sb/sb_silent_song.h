// The software-mixing engine run with no card: each tick comes when the player's clock
// interrupt would bring it, nothing is mixed or heard. What a trace of a soundless machine
// plays.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "sound/sb/sb_engine.h"
#include "sound/sb/sb_song_view.h"
#include "sound/song_watch.h"

namespace plovika {

class SbSilentSong final : public SilentSong {
 public:
  explicit SbSilentSong(Machine& m) : engine_(m) {}
  ~SbSilentSong() override { SbRelease(engine_); }
  SbSilentSong(const SbSilentSong&) = delete;
  SbSilentSong& operator=(const SbSilentSong&) = delete;

  bool load(std::string_view file, int32_t offset, uint16_t rate) override;
  void run(Time limit, const std::function<bool()>& done) override;

  int song_length() const override { return view().song_length(); }
  int channel_count() const override { return view().channel_count(); }
  SongPosition position() const override { return view().position(); }
  ChannelView channel(int k) const override { return view().channel(k); }
  void set_after_tick(std::function<void()> f) override { after_tick_ = std::move(f); }
  Time queued() const override { return 0; }
  void jump_to(int order) override { engine_.pending_jump = order; }

 private:
  SbSongView view() const { return {engine_, rate_}; }

  SbEngine engine_;
  uint16_t rate_ = 0;
  std::function<void()> after_tick_;
};

}  // namespace plovika
