// Converts interleaved stereo 16-bit audio from a source rate to a fixed output rate, in one
// step, so the sound is resampled once on its way out.
//
// Output frame k is the input at the moment k * in / out exactly, however the input is cut
// into pieces: the position is kept as a whole frame and a remainder, so nothing is rounded
// away from piece to piece and the sound keeps its length and pitch. (SDL's audio stream drops
// the fraction of a frame at every piece it is given, which made the sound run short by a few
// hundred parts per million and let it drift from the picture.) The filter is a windowed sinc
// that keeps what both rates can carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plovika::host {

class RateConverter {
 public:
  explicit RateConverter(uint32_t out_rate);

  uint32_t out_rate() const { return out_rate_; }
  // Takes `count` frames at `rate` and appends what is ready at the output rate to `out`.
  // A change of source rate flushes what the old rate left before going on.
  void convert(const int16_t* frames, size_t count, uint32_t rate, std::vector<int16_t>& out);
  // Appends what is still held back, so the output is exactly as long as the input was (to
  // the whole frame below), and starts afresh with the next input.
  void flush(std::vector<int16_t>& out);

 private:
  static constexpr int kZeroCrossings = 8;  // of the sinc, each side of an output frame
  static constexpr int kTableSteps = 256;   // table entries per zero crossing
  // Of the lower rate's half, the part the filter keeps; the rest is its slope.
  static constexpr double kPassBand = 0.9;
  // Rates whose phases would need more weights than this work each frame's taps out anew.
  static constexpr size_t kMaxCachedWeights = 1 << 16;

  void start(uint32_t rate);
  void cache_weights();
  // The taps' weights for an output frame whose position has `remainder` (in input frames
  // times the output rate) past its whole input frame, and their sum.
  void work_weights(uint64_t remainder, float* weights, double& sum) const;
  const float* frame_weights(uint64_t remainder, double& sum);
  // Makes the output frames whose input is all there; with `to_end`, up to the input's exact
  // length, reading silence past its end.
  void produce(std::vector<int16_t>& out, bool to_end);
  float tap(double zero_crossings) const;
  int16_t held(uint64_t frame, int channel) const;

  uint32_t out_rate_;
  uint32_t in_rate_ = 0;        // 0: nothing held
  double cutoff_ = 1;           // in zero crossings per input frame
  int reach_ = 0;               // input frames used on each side of an output frame
  uint64_t in_frames_ = 0;      // taken since the rate was set
  uint64_t sound_through_ = 0;  // the input frame after the last one that was not silent
  uint64_t out_frames_ = 0;     // given since then
  uint64_t held_from_ = 0;      // input frame number of held_[0]
  std::vector<int16_t> held_;
  uint32_t phase_step_ = 1;               // gcd of the two rates
  std::vector<float> weights_;            // per phase, its 2 x reach_ taps; empty: not cached
  std::vector<double> weight_sums_;       // per phase, the taps' sum
  std::vector<float> one_frame_weights_;  // one frame's, when the phases are not cached
  std::array<float, kZeroCrossings * kTableSteps + 2> table_{};
};

}  // namespace plovika::host
