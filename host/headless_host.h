// The headless host: no display, no audio device, no sleeping. The machine runs as fast as the
// host computer allows and does exactly the same thing every time: keys come from a script at
// fixed virtual moments, chosen frames are saved as PNG, all audio goes to one WAV file, and
// every frame may go to a video file through the ffmpeg program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/key_feeder.h"
#include "host/rate_converter.h"
#include "host/settings.h"
#include "host/wav_writer.h"

namespace plovika {
class Machine;
}

namespace plovika::host {

class VideoPipe;

// The rate of a WAV file when the machine made no sound at all.
inline constexpr uint32_t kSilentWavRate = 22050;

class HeadlessHost : public Host {
 public:
  HeadlessHost(Machine& m, const HostSettings& settings);
  ~HeadlessHost() override;

  // Creates the output folder and files and queues the key script; false with a message when
  // the output cannot be written.
  bool start(std::string& error);

  bool wants_picture(uint64_t retrace) override;
  void frame(const Frame& f) override;
  void audio(const int16_t* frames, size_t count, uint32_t rate) override;
  bool finish(std::string& error) override;

  uint64_t frames_saved() const { return frames_saved_; }

 private:
  bool shot_due(uint64_t retrace);
  std::string shot_path(uint64_t retrace) const;
  uint32_t main_rate() const;
  void write_audio(const int16_t* frames, size_t count);

  const HostSettings& settings_;
  KeyFeeder keys_;
  WavWriter wav_;
  // All audio, in runs of one rate. The file is written at the end, at the rate that played
  // longest (the music's, not that of the silence a card gives before it is programmed).
  struct AudioRun {
    uint32_t rate;
    std::vector<int16_t> frames;  // interleaved stereo
  };
  std::vector<AudioRun> runs_;
  std::unique_ptr<VideoPipe> video_;
  size_t next_shot_ = 0;
  uint64_t frames_saved_ = 0;
  std::string error_;  // the first write error, reported at the end
};

}  // namespace plovika::host
