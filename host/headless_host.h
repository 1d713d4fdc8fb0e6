// The headless host: no display, no audio device, no sleeping. The machine runs as fast as the
// host computer allows and does exactly the same thing every time: keys come from a script at
// fixed virtual moments, chosen frames are saved as PNG, the cards' audio goes mixed into one
// WAV file, and every frame may go to a video file through the ffmpeg program.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/key_feeder.h"
#include "host/settings.h"
#include "host/wav_writer.h"

namespace plovika {
class Machine;
}

namespace plovika::host {

class VideoPipe;

// The rate of a WAV file when the machine made no sound at all.
inline constexpr uint32_t kSilentWavRate = 22050;

// A card's audio as it came, in runs of one rate.
struct AudioRun {
  uint32_t rate;
  std::vector<int16_t> frames;  // interleaved stereo
};
using CardAudio = std::vector<AudioRun>;

// The rate the WAV file is written at. A card's own rate is the one it played longest at (its
// music's, not that of the silence it gives before it is programmed); the file takes the
// higher own rate of the cards that made a sound, and the other card is converted to it. With
// no sound at all, the cards' silence counts alike; with no audio, kSilentWavRate.
uint32_t wav_rate(const std::array<CardAudio, kAudioSources>& cards);

class HeadlessHost : public Host {
 public:
  HeadlessHost(Machine& m, const HostSettings& settings);
  ~HeadlessHost() override;

  // Creates the output folder and files and queues the key script; false with a message when
  // the output cannot be written.
  bool start(std::string& error);

  bool wants_picture(uint64_t retrace) override;
  void frame(const Frame& f) override;
  void card_audio(AudioSource source, const int16_t* frames, size_t count,
                  uint32_t rate) override;
  bool finish(std::string& error) override;

  uint64_t frames_saved() const { return frames_saved_; }

 private:
  bool shot_due(uint64_t retrace);
  std::string shot_path(uint64_t retrace) const;
  std::vector<int16_t> mixed(uint32_t rate) const;
  void write_audio(const int16_t* frames, size_t count);

  const HostSettings& settings_;
  KeyFeeder keys_;
  WavWriter wav_;
  // Each card's audio, kept to the end, when the file's rate is chosen (see wav_rate).
  std::array<CardAudio, kAudioSources> cards_;
  std::unique_ptr<VideoPipe> video_;
  size_t next_shot_ = 0;
  uint64_t frames_saved_ = 0;
  std::string error_;  // the first write error, reported at the end
};

}  // namespace plovika::host
