#include "host/video_pipe.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "host/picture_scale.h"

namespace plovika::host {

namespace {

constexpr const char* kFfmpeg = "ffmpeg";

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t end = std::min(dirs.find(':', pos), dirs.size());
    std::string dir = dirs.substr(pos, end - pos);
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    pos = end + 1;
  }
  return false;
}

// Runs ffmpeg with `args`, its standard input from `input_fd` (or none); returns the child.
pid_t spawn(const std::vector<std::string>& args, int input_fd, int close_fd) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (input_fd >= 0) dup2(input_fd, STDIN_FILENO);
    if (input_fd >= 0) close(input_fd);
    if (close_fd >= 0) close(close_fd);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// False with the reason in `why` when ffmpeg failed or cannot be waited for: with SIGCHLD
// ignored the system reaps it unasked and nothing tells how it ended (ECHILD).
bool wait(pid_t pid, std::string& why) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno == EINTR) continue;
    why = std::string("cannot learn how ffmpeg ended: ") + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  why = WIFEXITED(status) ? "ffmpeg failed with status " + std::to_string(WEXITSTATUS(status))
                          : "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

// "dir/out.mp4" -> "dir/.out.mp4.XXXXXX.mp4", made: ffmpeg takes the container from the
// extension. Empty when it cannot be made.
std::string temporary_video(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos || dot < name ? "" : path.substr(dot);
  std::string temporary = path.substr(0, name) + "." + path.substr(name) + ".XXXXXX" + extension;
  const int fd = mkstemps(temporary.data(), static_cast<int>(extension.size()));
  if (fd < 0) return {};
  close(fd);
  return temporary;
}

// "out.mp4" -> "out.video.mp4": the parts keep the container's extension.
std::string part_name(const std::string& path, const char* part) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return path + "." + part;
  }
  return path.substr(0, dot) + "." + part + path.substr(dot);
}

}  // namespace

std::unique_ptr<VideoPipe> VideoPipe::start(const std::string& path, std::string& message) {
  if (!on_path(kFfmpeg)) {
    message = "no ffmpeg program found, so no video is recorded";
    return nullptr;
  }
  std::unique_ptr<VideoPipe> pipe(
      new VideoPipe(path, part_name(path, "video"), path + ".audio.wav"));
  if (!pipe->launch(message)) return nullptr;
  return pipe;
}

VideoPipe::VideoPipe(std::string path, std::string video_part, std::string audio_part)
    : path_(std::move(path)), video_part_(std::move(video_part)),
      audio_part_(std::move(audio_part)) {}

bool VideoPipe::launch(std::string& message) {
  // A socket rather than a pipe: a send to an ffmpeg that died fails instead of raising
  // SIGPIPE in the whole program.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    message = "cannot start ffmpeg, so no video is recorded";
    return false;
  }
  const std::string size = std::to_string(kVideoWidth) + "x" + std::to_string(kVideoHeight);
  child_ = spawn({kFfmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                  "-pix_fmt", "rgb24", "-video_size", size, "-framerate", "70086/1000", "-i",
                  "pipe:0", "-pix_fmt", "yuv420p", video_part_},
                 fds[1], fds[0]);
  close(fds[1]);
  if (child_ < 0) {
    close(fds[0]);
    message = "cannot start ffmpeg, so no video is recorded";
    return false;
  }
  socket_ = fds[0];
  std::string why;
  wav_.open(audio_part_, 2, why);  // without it the video is written without sound
  return true;
}

VideoPipe::~VideoPipe() {
  if (socket_ >= 0) close(socket_);
  std::string why;
  if (child_ > 0) wait(child_, why);
  std::remove(video_part_.c_str());
}

void VideoPipe::frame(const Picture& picture) {
  if (broken_) return;
  scale_area(picture, kVideoWidth, kVideoHeight, scaled_);
  const uint8_t* p = scaled_.rgb.data();
  size_t left = scaled_.rgb.size();
  while (left > 0) {
    ssize_t n = send(socket_, p, left, MSG_NOSIGNAL);
    if (n <= 0) {
      broken_ = true;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void VideoPipe::audio(const int16_t* frames, size_t count) { wav_.write(frames, count); }

bool VideoPipe::finish(uint32_t rate, std::string& error) {
  close(socket_);
  socket_ = -1;
  std::string why = "ffmpeg stopped taking frames before the end";
  bool ok = wait(child_, why) && !broken_;
  child_ = -1;
  const bool has_audio = wav_.frames() > 0;
  std::string wav_error;
  const bool audio_whole = wav_.close(rate, wav_error);
  if (ok) ok = deliver(has_audio && audio_whole, why);
  std::remove(video_part_.c_str());
  std::remove(audio_part_.c_str());
  if (!ok) error = "no video written to " + path_ + ": " + why;
  return ok;
}

// Puts the recorded picture (and sound) under the video's own name, by way of a temporary one.
bool VideoPipe::deliver(bool with_audio, std::string& why) {
  if (!with_audio) {
    if (std::rename(video_part_.c_str(), path_.c_str()) == 0) return true;
    why = std::strerror(errno);
    return false;
  }
  const std::string temporary = temporary_video(path_);
  if (temporary.empty()) {
    why = std::strerror(errno);
    return false;
  }
  pid_t mux = spawn({kFfmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                     video_part_, "-i", audio_part_, "-c:v", "copy", temporary},
                    -1, -1);
  bool ok = mux > 0 && wait(mux, why);
  if (ok && std::rename(temporary.c_str(), path_.c_str()) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace plovika::host
