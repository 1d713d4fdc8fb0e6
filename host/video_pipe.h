// Records every frame into a video file through the ffmpeg program, started without a shell.
// Frames go raw over a socket at the VGA's 70.086 frames per second, each scaled by area to
// one 4:3 size whatever the video mode; the audio is kept in a WAV file beside it and put
// into the video when the recording ends.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

#include "host/wav_writer.h"
#include "platform/picture.h"

namespace plovika::host {

inline constexpr int kVideoWidth = 960;
inline constexpr int kVideoHeight = 720;

class VideoPipe {
 public:
  // Starts ffmpeg writing to `path`. Null when it cannot: then `message` says why (ffmpeg is
  // missing, for one) and the program goes on without a video.
  static std::unique_ptr<VideoPipe> start(const std::string& path, std::string& message);
  ~VideoPipe();
  VideoPipe(const VideoPipe&) = delete;
  VideoPipe& operator=(const VideoPipe&) = delete;

  void frame(const Picture& picture);
  void audio(const int16_t* frames, size_t count);
  // Ends the recording; the audio was at `rate`. False with a message when ffmpeg failed.
  bool finish(uint32_t rate, std::string& error);

 private:
  VideoPipe(std::string path, std::string video_part, std::string audio_part);
  bool launch(std::string& message);
  bool deliver(bool with_audio, std::string& why);

  std::string path_, video_part_, audio_part_;
  int socket_ = -1;
  pid_t child_ = -1;
  bool broken_ = false;
  WavWriter wav_;
  Picture scaled_;
};

}  // namespace plovika::host
