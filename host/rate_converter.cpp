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
  }
  SDL_AudioStreamPut(stream_, frames, static_cast<int>(count * 2 * sizeof(int16_t)));
  drain(out);
}

void RateConverter::flush(std::vector<int16_t>& out) {
  if (!stream_) return;
  SDL_AudioStreamFlush(stream_);
  drain(out);
}

void RateConverter::drain(std::vector<int16_t>& out) {
  int bytes = SDL_AudioStreamAvailable(stream_);
  if (bytes <= 0) return;
  size_t old = out.size();
  out.resize(old + static_cast<size_t>(bytes) / sizeof(int16_t));
  int got = SDL_AudioStreamGet(stream_, out.data() + old, bytes);
  out.resize(old + static_cast<size_t>(got > 0 ? got : 0) / sizeof(int16_t));
}

}  // namespace plovika::host
