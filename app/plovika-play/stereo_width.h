// --stereo: the Sound Blaster Pro's stereo narrowed on the host's side, between the card and
// whatever takes its sound (the WAV file, the sound device). The emulated card itself plays
// as it always does; 100 percent passes its sound through untouched, 0 is mono.
#pragma once

#include <cstdint>
#include <vector>

#include "app/plovika-play/sound_filter.h"

namespace plovika::play {

// Each frame's two sides moved towards their middle: side difference times percent / 100.
void narrow_stereo(const int16_t* frames, size_t count, int percent, std::vector<int16_t>& out);

// Hands everything on to `inner`, the sound narrowed to `percent`.
class StereoWidth : public SoundFilter {
 public:
  StereoWidth(HostSink* inner, int percent) : SoundFilter(inner), percent_(percent) {}

  void audio(const int16_t* frames, size_t count, uint32_t rate) override;

 private:
  int percent_;
  std::vector<int16_t> narrowed_;
};

}  // namespace plovika::play
