// The headless host: no display, no audio device, no sleeping. The machine runs as fast as the
// host computer allows and does exactly the same thing every time: keys come from a script at
// fixed virtual moments, chosen frames are saved as PNG, the cards' audio goes mixed into one
// WAV file as it comes, and every frame may go to a video file through the ffmpeg program.
// Every file gets its name only when it is whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/audio_stream.h"
#include "host/host.h"
#include "host/key_feeder.h"
#include "host/settings.h"
#include "host/wav_writer.h"

namespace plovika {
class Machine;
}

namespace plovika::host {

class VideoPipe;

class HeadlessHost : public Host {
 public:
  // `wav_limit`: the most bytes of samples audio.wav (and the video's sound) takes before the
  // run stops: a WAV file's 4 GiB; tests choose less.
  HeadlessHost(Machine& m, const HostSettings& settings, uint64_t wav_limit = kWavDataLimit);
  ~HeadlessHost() override;

  // Creates the output folder and files and queues the key script; false with a message when
  // the output cannot be written.
  bool start(std::string& error);

  bool wants_picture(uint64_t retrace) override;
  void frame(const Frame& f) override;
  // The cards' sound, mixed into the one file (see AudioStream for its rate).
  void card_audio(AudioSource source, const int16_t* frames, size_t count, uint32_t rate) override;
  // Stops the run once a signal came, or once the sound is more than a WAV file holds.
  void pace(Time now) override;
  bool finish(std::string& error) override;

  uint64_t frames_saved() const { return frames_saved_; }

 private:
  bool shot_due(uint64_t retrace);
  std::string shot_path(uint64_t retrace) const;
  void write_audio(const int16_t* frames, size_t count);
  void failed(const std::string& why);
  std::string written(bool wav_whole, uint32_t rate, const std::string& video) const;

  const HostSettings& settings_;
  KeyFeeder keys_;
  WavWriter wav_;
  AudioStream audio_;
  std::unique_ptr<VideoPipe> video_;
  size_t next_shot_ = 0;
  uint64_t frames_saved_ = 0;
  std::string error_;    // the first write error, reported at the end
  int more_errors_ = 0;  // and how many came after it
};

}  // namespace plovika::host
