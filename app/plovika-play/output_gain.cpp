/*
 * Scales interleaved stereo samples by a fixed-point gain worked out once at construction, clips
 * them to 16 bits and passes them to the inner sink at the same rate.
 */
#include "app/plovika-play/output_gain.h"

#include <cmath>
#include <limits>

namespace plovika::play {

namespace {
constexpr int kFactorBits = 16;
}  // namespace

OutputGain::OutputGain(HostSink* inner, double decibels)
    : SoundFilter(inner),
      factor_(
          static_cast<int32_t>(std::lround(std::pow(10.0, decibels / 20) * (1 << kFactorBits)))) {}

void OutputGain::audio(const int16_t* frames, size_t count, uint32_t rate) {
  constexpr int32_t kLow = std::numeric_limits<int16_t>::min();
  constexpr int32_t kHigh = std::numeric_limits<int16_t>::max();
  scaled_.resize(2 * count);
  for (size_t i = 0; i < 2 * count; ++i) {
    // Rounded to the nearest, halves away from zero, so a gain of 0 dB changes nothing.
    const int64_t product = int64_t{frames[i]} * factor_;
    // Integer division truncates towards zero, so the half must carry the product's sign: at
    // factor 32768, sample -3 gives (-98304 - 32768) / 65536 = -2, mirroring 3 to 2.
    const int64_t half = product < 0 ? -(int64_t{1} << (kFactorBits - 1))
                                     : int64_t{1} << (kFactorBits - 1);
    int64_t v = (product + half) / (int64_t{1} << kFactorBits);
    if (v < kLow || v > kHigh) {
      ++clipped_;
      v = v < kLow ? kLow : kHigh;
    }
    scaled_[i] = static_cast<int16_t>(v);
  }
  inner_->audio(scaled_.data(), count, rate);
}

}  // namespace plovika::play
