// --gain: the cards' sound made louder or softer on the host's side, on its way to the WAV file
// or the sound device, with a count of the samples that went past 16 bits and were clipped.
#pragma once

#include <cstdint>
#include <vector>

#include "app/plovika-play/sound_filter.h"

namespace plovika::play {

// Hands everything on to `inner`, every sample times 10 ^ (decibels / 20).
class OutputGain : public SoundFilter {
 public:
  OutputGain(HostSink* inner, double decibels);

  void audio(const int16_t* frames, size_t count, uint32_t rate) override;

  // The samples (each side of a frame counts) that the gain took past 16 bits.
  uint64_t clipped() const { return clipped_; }

 private:
  int32_t factor_;  // the gain in 1/65,536
  uint64_t clipped_ = 0;
  std::vector<int16_t> scaled_;
};

}  // namespace plovika::play
