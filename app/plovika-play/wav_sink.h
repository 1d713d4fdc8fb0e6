// The host of plovika-play's --wav mode: keeps the card's PCM from the start of the music to
// its stop in a WAV file at the card's rate, and nothing else.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/rate_converter.h"
#include "host/wav_writer.h"
#include "platform/host_sink.h"

namespace plovika::play {

class WavSink : public HostSink {
 public:
  // False with the reason when the file cannot be created.
  bool open(const std::string& path, std::string& error);
  void set_recording(bool on) { recording_ = on; }
  // For a machine without a card: `frames` of silence at `rate`.
  void silence(size_t frames, uint32_t rate);
  // Writes the header and gives the file its name; false with the reason (and no file left)
  // when any write failed.
  bool close(std::string& error);
  // Leaves no file behind.
  void discard() { wav_.discard(); }

  void audio(const int16_t* frames, size_t count, uint32_t rate) override;
  void console(std::string_view) override {}

  // Whether audio came that the file could not hold (a WAV file holds 4 GiB): the render
  // stops there.
  bool full() const { return wav_.full(); }
  double seconds() const { return rate_ ? static_cast<double>(wav_.frames()) / rate_ : 0; }

 private:
  host::WavWriter wav_;
  bool recording_ = false;
  uint32_t rate_ = 0;  // the rate of the file: the first the card played at
  std::unique_ptr<host::RateConverter> converter_;  // only if the card's rate changed
  std::vector<int16_t> converted_;
};

}  // namespace plovika::play
