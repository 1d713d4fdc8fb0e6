// Records frames into a video file through the ffmpeg program, started without a shell.
// Frames go over a socket at the VGA's 70.086 frames per second, each at the size the VGA
// gives it (320 x 200 in the graphics mode, 720 x 400 in text), as BMP images: each carries
// its own size, so a change of video mode mid-run needs no restart, and ffmpeg scales every
// one by nearest neighbour to one 4:3 size. The audio is kept in a WAV file beside it and put
// into the video when the recording ends.
#pragma once

#include <sys/types.h>
#include <deque>
#include <memory>
#include <string>

#include "host/progress_line.h"
#include "host/socket_sender.h"
#include "host/wav_writer.h"
#include "platform/picture.h"
#include "platform/time.h"

namespace plovika::host {

inline constexpr int kVideoWidth = 960;
inline constexpr int kVideoHeight = 720;
inline constexpr uint64_t kVideoRateNum = 70086;  // frames per second, over kVideoRateDen
inline constexpr uint64_t kVideoRateDen = 1000;

class VideoPipe {
 public:
  // Starts ffmpeg writing to `path`. Null when it cannot: then either `message` says why
  // (ffmpeg is missing, for one) and the program goes on without a video, or `error` says why
  // the video's folder cannot take it. `progress` shows how far the recording has come.
  static std::unique_ptr<VideoPipe> start(const std::string& path, ProgressLine& progress,
                                          std::string& message, std::string& error);
  ~VideoPipe();
  VideoPipe(const VideoPipe&) = delete;
  VideoPipe& operator=(const VideoPipe&) = delete;

  // The next frame, shown for one retrace.
  void frame(const Picture& picture);
  // The screen stood still on `shown` for `gap` more than its frames say at the machine's
  // moment `at`, and nothing was heard meanwhile: the video holds the picture, and the sound,
  // at `audio_rate` from power-on, is silent as long from `at`.
  void hold(const Picture& shown, Time at, Time gap, uint32_t audio_rate);
  void audio(const int16_t* frames, size_t count);
  // Ends the recording; the audio was at `rate`. False with a message when ffmpeg failed.
  bool finish(uint32_t rate, std::string& error);
  // What was written, for the closing line: "the video PATH (90.5 s, 14.2 MB)".
  std::string summary() const;

 private:
  VideoPipe(std::string path, ProgressLine& progress);
  bool launch(std::string& message);
  bool deliver(bool with_audio, std::string& why);
  bool publish(const std::string& part, std::string& why);
  void remove_parts();
  void write_silence(uint64_t frames);
  double seconds() const;

  std::string path_;
  std::string video_part_, audio_part_;  // hidden files beside it, until the video is whole
  ProgressLine& progress_;
  int socket_ = -1;
  pid_t child_ = -1;
  std::unique_ptr<SocketSender> sender_;
  WavWriter wav_;
  uint64_t frames_ = 0;
  uintmax_t bytes_ = 0;  // of the video written
  Time held_ = 0;        // of hold()'s gaps, what is still shorter than a frame
  struct Silence {
    uint64_t at, frames;  // in audio frames
  };
  std::deque<Silence> silences_;  // still to go into the sound, in time order
  uint64_t audio_frames_ = 0;     // of sound given, without the silences
};

}  // namespace plovika::host
