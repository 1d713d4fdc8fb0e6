#include "host/rate_converter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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
  out_frames_ = 0;
  held_from_ = 0;
  held_.clear();
  cutoff_ = kPassBand * std::min(1.0, static_cast<double>(out_rate_) / rate);
  reach_ = static_cast<int>(std::ceil(kZeroCrossings / cutoff_));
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
    const double frac = static_cast<double>(at % out_rate_) / out_rate_;
    if (!to_end && whole + reach_ >= static_cast<int64_t>(in_frames_)) break;
    double sum[2] = {0, 0};
    double weight = 0;
    for (int64_t j = whole - reach_ + 1; j <= whole + reach_; ++j) {
      const float w = tap((static_cast<double>(whole - j) + frac) * cutoff_);
      weight += w;
      if (j < 0) continue;
      sum[0] += w * held(static_cast<uint64_t>(j), 0);
      sum[1] += w * held(static_cast<uint64_t>(j), 1);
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
