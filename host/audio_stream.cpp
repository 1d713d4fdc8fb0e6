// Choosing the file's rate and converting the audio to it as it comes.
#include "host/audio_stream.h"

#include <algorithm>

namespace plovika::host {

namespace {

bool silent(const int16_t* frames, size_t count) {
  return std::all_of(frames, frames + 2 * count, [](int16_t s) { return s == 0; });
}

constexpr size_t kSilenceBlock = 4096;  // frames of zeros handed on at a time

}  // namespace

std::optional<uint32_t> file_rate(const std::vector<HeldSilence>& held, const int16_t* frames,
                                 size_t count, uint32_t rate) {
  if (frames) {
    if (silent(frames, count)) return std::nullopt;
    return rate;
  }
  uint32_t best = kSilentWavRate;
  double longest = -1;
  for (const HeldSilence& run : held) {
    double seconds = 0;
    for (const HeldSilence& same : held) {
      if (same.rate == run.rate) seconds += static_cast<double>(same.frames) / same.rate;
    }
    if (seconds > longest) {
      longest = seconds;
      best = run.rate;
    }
  }
  return best;
}

void AudioStream::audio(const int16_t* frames, size_t count, uint32_t rate) {
  if (count == 0 || rate == 0) return;
  if (!converter_) {
    std::optional<uint32_t> chosen = file_rate(held_, frames, count, rate);
    if (!chosen) {
      if (held_.empty() || held_.back().rate != rate) held_.push_back({rate, 0});
      held_.back().frames += count;
      return;
    }
    start(*chosen);
  }
  put(frames, count, rate);
}

// The silence held so far goes out first, converted as any other audio would be.
void AudioStream::start(uint32_t rate) {
  converter_ = std::make_unique<RateConverter>(rate);
  const std::vector<int16_t> zeros(2 * kSilenceBlock, 0);
  for (const HeldSilence& run : held_) {
    for (uint64_t done = 0; done < run.frames; done += kSilenceBlock) {
      put(zeros.data(), static_cast<size_t>(std::min<uint64_t>(kSilenceBlock, run.frames - done)),
          run.rate);
    }
  }
  held_.clear();
}

void AudioStream::put(const int16_t* frames, size_t count, uint32_t rate) {
  converted_.clear();
  converter_->convert(frames, count, rate, converted_);
  emit();
}

void AudioStream::emit() {
  if (!converted_.empty()) sink_(converted_.data(), converted_.size() / 2);
}

uint32_t AudioStream::finish() {
  if (!converter_) start(*file_rate(held_, nullptr, 0, 0));
  converted_.clear();
  converter_->flush(converted_);
  emit();
  return converter_->out_rate();
}

}  // namespace plovika::host
