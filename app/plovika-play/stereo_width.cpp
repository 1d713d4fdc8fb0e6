// Stereo separation made on the host's side of the emulated card.
#include "app/plovika-play/stereo_width.h"

namespace plovika::play {

void narrow_stereo(const int16_t* frames, size_t count, int percent, std::vector<int16_t>& out) {
  out.resize(2 * count);
  for (size_t k = 0; k < count; ++k) {
    const int left = frames[2 * k];
    const int right = frames[2 * k + 1];
    // Twice the middle and twice the kept half-difference, so nothing is lost to halving; the
    // sides stay within their two samples, so no sum leaves 16 bits.
    const int middle2 = left + right;
    const int side2 = (left - right) * percent / 100;
    out[2 * k] = static_cast<int16_t>((middle2 + side2) / 2);
    out[2 * k + 1] = static_cast<int16_t>((middle2 - side2) / 2);
  }
}

void StereoWidth::audio(const int16_t* frames, size_t count, uint32_t rate) {
  if (percent_ == 100) {
    inner_->audio(frames, count, rate);
    return;
  }
  narrow_stereo(frames, count, percent_, narrowed_);
  inner_->audio(narrowed_.data(), count, rate);
}

}  // namespace plovika::play
