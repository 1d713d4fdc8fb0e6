// Choosing the file's rate, and converting and mixing the cards' audio to it as it comes.
#include "host/audio_stream.h"

#include <algorithm>

namespace plovika::host {

namespace {

bool silent(const int16_t* frames, size_t count) {
  return std::all_of(frames, frames + 2 * count, [](int16_t s) { return s == 0; });
}

constexpr size_t kSilenceBlock = 4096;  // frames of zeros handed on at a time

// How far a card's held silence has gone into the mix.
struct HeldReplay {
  size_t run = 0;      // the run going in
  uint64_t done = 0;   // of its frames
  double seconds = 0;  // of the card's time, the runs before it included
  void step(const HeldSilence& r, size_t n) {
    done += n;
    seconds += static_cast<double>(n) / r.rate;
    if (done < r.frames) return;
    ++run;
    done = 0;
  }
};

using HeldCards = std::array<std::vector<HeldSilence>, kAudioSources>;

// The card whose held silence has gone in least far, or kAudioSources when all of it is in.
size_t behind(const HeldCards& held, const std::array<HeldReplay, kAudioSources>& replay) {
  size_t next = kAudioSources;
  for (size_t i = 0; i < kAudioSources; ++i) {
    if (replay[i].run == held[i].size()) continue;
    if (next == kAudioSources || replay[i].seconds < replay[next].seconds) next = i;
  }
  return next;
}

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

void AudioStream::audio(AudioSource source, const int16_t* frames, size_t count, uint32_t rate) {
  if (count == 0 || rate == 0) return;
  if (!mixer_) {
    std::vector<HeldSilence>& held = held_[static_cast<size_t>(source)];
    std::optional<uint32_t> chosen = file_rate(held, frames, count, rate);
    if (!chosen) {
      if (held.empty() || held.back().rate != rate) held.push_back({rate, 0});
      held.back().frames += count;
      return;
    }
    start(*chosen);
  }
  put(source, frames, count, rate);
}

// The silence held so far goes out first, converted as any other audio would be. Every card
// that gave some is in the mix before any of it goes in.
void AudioStream::start(uint32_t rate) {
  mixer_ = std::make_unique<LineMixer>(rate);
  for (AudioSource source : fitted_) mixer_->join(source);
  for (size_t i = 0; i < kAudioSources; ++i) {
    if (!held_[i].empty()) mixer_->join(static_cast<AudioSource>(i));
  }
  replay_held();
}

// The cards' silences go in side by side in time, so that none runs far ahead of another.
void AudioStream::replay_held() {
  const std::vector<int16_t> zeros(2 * kSilenceBlock, 0);
  std::array<HeldReplay, kAudioSources> replay{};
  for (size_t i = behind(held_, replay); i < kAudioSources; i = behind(held_, replay)) {
    const HeldSilence& run = held_[i][replay[i].run];
    const auto n = static_cast<size_t>(
        std::min<uint64_t>(kSilenceBlock, run.frames - replay[i].done));
    put(static_cast<AudioSource>(i), zeros.data(), n, run.rate);
    replay[i].step(run, n);
  }
  for (auto& held : held_) held.clear();
}

void AudioStream::put(AudioSource source, const int16_t* frames, size_t count, uint32_t rate) {
  mixed_.clear();
  mixer_->add(source, frames, count, rate, mixed_);
  emit();
}

void AudioStream::emit() {
  if (!mixed_.empty()) sink_(mixed_.data(), mixed_.size() / 2);
}

uint32_t AudioStream::finish() {
  if (!mixer_) {
    std::vector<HeldSilence> all;
    for (const auto& held : held_) all.insert(all.end(), held.begin(), held.end());
    start(*file_rate(all, nullptr, 0, 0));
  }
  mixed_.clear();
  mixer_->finish(mixed_);
  emit();
  return mixer_->out_rate();
}

}  // namespace plovika::host
