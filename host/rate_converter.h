// Converts interleaved stereo 16-bit audio from a source rate to a fixed output rate, in one
// step (SDL's audio stream), so the sound is resampled once on its way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct _SDL_AudioStream;

namespace plovika::host {

class RateConverter {
 public:
  explicit RateConverter(uint32_t out_rate) : out_rate_(out_rate) {}
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  uint32_t out_rate() const { return out_rate_; }
  // Takes `count` frames at `rate` and appends what is ready at the output rate to `out`.
  // A change of source rate flushes what the old rate left before going on.
  void convert(const int16_t* frames, size_t count, uint32_t rate, std::vector<int16_t>& out);
  // Appends what is still held back.
  void flush(std::vector<int16_t>& out);

 private:
  void drain(std::vector<int16_t>& out);

  uint32_t out_rate_;
  uint32_t in_rate_ = 0;
  _SDL_AudioStream* stream_ = nullptr;
  uint64_t in_frames_ = 0;   // put into the stream since it was made
  uint64_t out_frames_ = 0;  // taken out of it
};

}  // namespace plovika::host
