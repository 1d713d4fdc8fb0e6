#include "host/rate_converter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace plovika::host {

RateConverter::RateConverter(uint32_t out_rate) : out_rate_(out_rate) {
  // sinc(u) under a Blackman window that closes at the last zero crossing.
  for (size_t i = 0; i < table_.size(); ++i) {
    const double u = static_cast<double>(i) / kTableSteps;
    if (u >= kZeroCrossings) break;
    const double pu = std::numbers::pi * u;
    const double sinc = i == 0 ? 1.0 : std::sin(pu) / pu;
    const double w = std::numbers::pi * u / kZeroCrossings;
    table_[i] = static_cast<float>(sinc * (0.42 + 0.5 * std::cos(w) + 0.08 * std::cos(2 * w)));
  }
}

void RateConverter::start(uint32_t rate) {
  in_rate_ = rate;
  in_frames_ = 0;
  sound_through_ = 0;
  out_frames_ = 0;
  held_from_ = 0;
  held_.clear();
  cutoff_ = kPassBand * std::min(1.0, static_cast<double>(out_rate_) / rate);
  reach_ = static_cast<int>(std::ceil(kZeroCrossings / cutoff_));
  cache_weights();
}

// Output frame k falls at input frame k * in / out: its remainder, and with it every tap's
// weight, repeats after out / gcd(in, out) frames. For the usual pairs of rates that is a few
// hundred phases, so each phase's taps are worked out once instead of for every frame.
void RateConverter::cache_weights() {
  phase_step_ = std::gcd(in_rate_, out_rate_);
  const uint32_t phases = out_rate_ / phase_step_;
  const size_t taps = 2 * static_cast<size_t>(reach_);
  weights_.clear();
  weight_sums_.clear();
  one_frame_weights_.resize(taps);
  if (phases * taps > kMaxCachedWeights) return;
  weights_.resize(phases * taps);
  weight_sums_.resize(phases);
  for (uint32_t p = 0; p < phases; ++p) {
    work_weights(p * phase_step_, &weights_[p * taps], weight_sums_[p]);
  }
}

void RateConverter::work_weights(uint64_t remainder, float* weights, double& sum) const {
  const double frac = static_cast<double>(remainder) / out_rate_;
  sum = 0;
  for (int t = 0; t < 2 * reach_; ++t) {
    weights[t] = tap((static_cast<double>(reach_ - 1 - t) + frac) * cutoff_);
    sum += weights[t];
  }
}

const float* RateConverter::frame_weights(uint64_t remainder, double& sum) {
  if (weights_.empty()) {
    work_weights(remainder, one_frame_weights_.data(), sum);
    return one_frame_weights_.data();
  }
  const size_t phase = static_cast<size_t>(remainder / phase_step_);
  sum = weight_sums_[phase];
  return &weights_[phase * 2 * static_cast<size_t>(reach_)];
}

void RateConverter::convert(const int16_t* frames, size_t count, uint32_t rate,
                            std::vector<int16_t>& out) {
  if (count == 0 || rate == 0) return;
  if (rate != in_rate_) {
    flush(out);
    start(rate);
  }
  if (rate == out_rate_) {
    out.insert(out.end(), frames, frames + 2 * count);
    return;
  }
  held_.insert(held_.end(), frames, frames + 2 * count);
  for (size_t i = 2 * count; i > 0; --i) {
    if (frames[i - 1] != 0) {
      sound_through_ = in_frames_ + (i - 1) / 2 + 1;
      break;
    }
  }
  in_frames_ += count;
  produce(out, false);
}

void RateConverter::flush(std::vector<int16_t>& out) {
  if (in_rate_ != 0 && in_rate_ != out_rate_) produce(out, true);
  in_rate_ = 0;
  held_.clear();
}

float RateConverter::tap(double zero_crossings) const {
  const double at = std::abs(zero_crossings) * kTableSteps;
  const size_t i = static_cast<size_t>(at);
  if (i + 1 >= table_.size()) return 0.0f;
  const float t = static_cast<float>(at - static_cast<double>(i));
  return table_[i] + t * (table_[i + 1] - table_[i]);
}

int16_t RateConverter::held(uint64_t frame, int channel) const {
  if (frame < held_from_) return 0;
  const uint64_t slot = 2 * (frame - held_from_) + static_cast<uint64_t>(channel);
  return slot < held_.size() ? held_[static_cast<size_t>(slot)] : int16_t{0};
}

void RateConverter::produce(std::vector<int16_t>& out, bool to_end) {
  const uint64_t end = in_frames_ * out_rate_ / in_rate_;
  for (; out_frames_ < end; ++out_frames_) {
    const uint64_t at = out_frames_ * in_rate_;  // in input frames, times out_rate_
    const int64_t whole = static_cast<int64_t>(at / out_rate_);
    const uint64_t remainder = at % out_rate_;
    if (!to_end && whole + reach_ >= static_cast<int64_t>(in_frames_)) break;
    // Tap t weighs input frame whole - reach_ + 1 + t.
    const int64_t first = whole - reach_ + 1;
    if (first >= static_cast<int64_t>(sound_through_)) {
      // Nothing but silence under the filter (a card that stands idle): the same zeros as
      // working it out would give, without the work. So it is for every later frame, up to
      // the first whose filter reaches past the input (that frame's input frame is
      // in_frames_ - reach_ or later).
      uint64_t through = end;
      if (!to_end) {
        const uint64_t last_input = in_frames_ - static_cast<uint64_t>(reach_);
        through = std::min(end, (last_input * out_rate_ + in_rate_ - 1) / in_rate_);
      }
      out.resize(out.size() + 2 * (through - out_frames_));  // zeros
      out_frames_ = through;
      break;
    }
    double weight = 0;
    const float* w = frame_weights(remainder, weight);
    double sum[2] = {0, 0};
    if (first >= static_cast<int64_t>(held_from_) &&
        whole + reach_ < static_cast<int64_t>(held_from_ + held_.size() / 2)) {
      // Every tap's input is held: read it straight from the buffer.
      const auto offset = static_cast<size_t>(first - static_cast<int64_t>(held_from_));
      const int16_t* in = &held_[2 * offset];
      for (int t = 0; t < 2 * reach_; ++t, in += 2) {
        sum[0] += w[t] * in[0];
        sum[1] += w[t] * in[1];
      }
    } else {
      for (int t = 0; t < 2 * reach_; ++t) {
        const int64_t j = first + t;
        if (j < 0) continue;
        sum[0] += w[t] * held(static_cast<uint64_t>(j), 0);
        sum[1] += w[t] * held(static_cast<uint64_t>(j), 1);
      }
    }
    for (double s : sum) {
      const double v = std::round(s / weight);
      out.push_back(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
  }
  // Keep only the input the next output frame reaches back to.
  const uint64_t next = out_frames_ * in_rate_ / out_rate_;
  const uint64_t keep_from = next + 1 > static_cast<uint64_t>(reach_) ? next + 1 - reach_ : 0;
  if (keep_from <= held_from_) return;
  const uint64_t drop = std::min<uint64_t>(keep_from - held_from_, held_.size() / 2);
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(2 * drop));
  held_from_ += drop;
}

}  // namespace plovika::host
