#include "host/rate_converter.h"

#include <SDL.h>

namespace plovika::host {

RateConverter::~RateConverter() {
  if (stream_) SDL_FreeAudioStream(stream_);
}

void RateConverter::convert(const int16_t* frames, size_t count, uint32_t rate,
                            std::vector<int16_t>& out) {
  if (count == 0) return;
  if (rate == out_rate_ && !stream_) {
    out.insert(out.end(), frames, frames + 2 * count);
    return;
  }
  if (rate != in_rate_ || !stream_) {
    flush(out);
    if (stream_) SDL_FreeAudioStream(stream_);
    stream_ = nullptr;
    in_rate_ = rate;
    if (rate == out_rate_) {
      out.insert(out.end(), frames, frames + 2 * count);
      return;
    }
    stream_ = SDL_NewAudioStream(AUDIO_S16SYS, 2, static_cast<int>(rate), AUDIO_S16SYS, 2,
                                 static_cast<int>(out_rate_));
    if (!stream_) return;
    in_frames_ = 0;
    out_frames_ = 0;
  }
  SDL_AudioStreamPut(stream_, frames, static_cast<int>(count * 2 * sizeof(int16_t)));
  in_frames_ += count;
  drain(out);
}

void RateConverter::flush(std::vector<int16_t>& out) {
  if (!stream_) return;
  // The stream keeps the last few hundred frames for its filter and does not give them up
  // on its own flush, so silence pushes them through; exactly what the input was worth is kept.
  const uint64_t expected = in_frames_ * out_rate_ / in_rate_;
  const size_t start = out.size();
  const uint64_t had = out_frames_;
  static constexpr int16_t kSilence[2 * 256] = {};
  for (int i = 0; i < 64 && out_frames_ < expected; ++i) {
    SDL_AudioStreamPut(stream_, kSilence, sizeof kSilence);
    drain(out);
  }
  const uint64_t keep = expected > had ? expected - had : 0;
  if (out.size() > start + 2 * keep) out.resize(start + 2 * keep);
  out_frames_ = expected;
}

void RateConverter::drain(std::vector<int16_t>& out) {
  int bytes = SDL_AudioStreamAvailable(stream_);
  if (bytes <= 0) return;
  size_t old = out.size();
  out.resize(old + static_cast<size_t>(bytes) / sizeof(int16_t));
  int got = SDL_AudioStreamGet(stream_, out.data() + old, bytes);
  size_t frames = static_cast<size_t>(got > 0 ? got : 0) / (2 * sizeof(int16_t));
  out.resize(old + 2 * frames);
  out_frames_ += frames;
}

}  // namespace plovika::host
