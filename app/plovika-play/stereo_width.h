// --stereo: the Sound Blaster Pro's stereo narrowed on the host's side, between the card and
// whatever takes its sound (the WAV file, the sound device). The emulated card itself plays
// as it always does; 100 percent passes its sound through untouched, 0 is mono.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host_sink.h"

namespace plovika::play {

// Each frame's two sides moved towards their middle: side difference times percent / 100.
void narrow_stereo(const int16_t* frames, size_t count, int percent, std::vector<int16_t>& out);

// Hands everything on to `inner`, the sound narrowed to `percent`.
class StereoWidth : public HostSink {
 public:
  StereoWidth(HostSink* inner, int percent) : inner_(inner), percent_(percent) {}

  bool wants_picture(uint64_t retrace) override { return inner_->wants_picture(retrace); }
  void frame(const Frame& f) override { inner_->frame(f); }
  void audio(const int16_t* frames, size_t count, uint32_t rate) override;
  void console(std::string_view utf8) override { inner_->console(utf8); }
  void pace(Time now) override { inner_->pace(now); }
  void resume_at(Time now) override { inner_->resume_at(now); }

 private:
  HostSink* inner_;
  int percent_;
  std::vector<int16_t> narrowed_;
};

}  // namespace plovika::play
