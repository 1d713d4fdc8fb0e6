// Recording the card's PCM into the WAV file.
#include "app/plovika-play/wav_sink.h"

#include "host/audio_stream.h"

namespace plovika::play {

bool WavSink::open(const std::string& path, std::string& error) {
  return wav_.open(path, 2, error);
}

void WavSink::audio(const int16_t* frames, size_t count, uint32_t rate) {
  if (!recording_) return;
  if (rate_ == 0) rate_ = rate;
  // Once a converter exists, later blocks go through it even back at the file's rate: of blocks at
  // 22050, 44100 and 22050 Hz the third is converted too, which keeps it behind samples the
  // converter may still hold.
  if (rate == rate_ && !converter_) {
    wav_.write(frames, count);
    return;
  }
  if (!converter_) converter_ = std::make_unique<host::RateConverter>(rate_);
  converted_.clear();
  converter_->convert(frames, count, rate, converted_);
  wav_.write(converted_.data(), converted_.size() / 2);
}

void WavSink::silence(size_t frames, uint32_t rate) {
  if (rate_ == 0) rate_ = rate;
  std::vector<int16_t> zeros(2 * 4096, 0);
  // 10000 frames go out as 4096, 4096 and 1808.
  for (size_t done = 0; done < frames; done += 4096) {
    wav_.write(zeros.data(), std::min<size_t>(4096, frames - done));
  }
}

bool WavSink::close(std::string& error) {
  // What the converter still holds has to be written before the file is closed.
  if (converter_) {
    converted_.clear();
    converter_->flush(converted_);
    wav_.write(converted_.data(), converted_.size() / 2);
  }
  return wav_.close(rate_ ? rate_ : host::kSilentWavRate, error);
}

}  // namespace plovika::play
