// A step on the sound's way from the cards to the host (the WAV file, the sound device): it
// hands everything else on to the host untouched, and the sound changed as it wants.
#pragma once

#include <cstdint>

#include "platform/host_sink.h"

namespace plovika::play {

class SoundFilter : public HostSink {
 public:
  explicit SoundFilter(HostSink* inner) : inner_(inner) {}

  bool wants_picture(uint64_t retrace) override { return inner_->wants_picture(retrace); }
  void frame(const Frame& f) override { inner_->frame(f); }
  void audio(const int16_t* frames, size_t count, uint32_t rate) override = 0;
  void console(std::string_view utf8) override { inner_->console(utf8); }
  void pace(Time now) override { inner_->pace(now); }
  void resume_at(Time now) override { inner_->resume_at(now); }

 protected:
  HostSink* inner_;
};

}  // namespace plovika::play
