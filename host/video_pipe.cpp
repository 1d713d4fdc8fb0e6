#include "host/video_pipe.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

bool wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  wav_.open(audio_part_, 2);
  return true;
}

VideoPipe::~VideoPipe() {
  if (socket_ >= 0) close(socket_);
  if (child_ > 0) wait(child_);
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
  bool video_ok = wait(child_) && !broken_;
  child_ = -1;
  const bool has_audio = wav_.frames() > 0;
  wav_.close(rate);
  bool ok = video_ok;
  if (video_ok && has_audio) {
    pid_t mux = spawn({kFfmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", video_part_,
                       "-i", audio_part_, "-c:v", "copy", path_},
                      -1, -1);
    ok = mux > 0 && wait(mux);
    std::remove(video_part_.c_str());
  } else if (video_ok) {
    ok = std::rename(video_part_.c_str(), path_.c_str()) == 0;
  }
  std::remove(audio_part_.c_str());
  if (!ok) error = "ffmpeg could not write the video " + path_;
  return ok;
}

}  // namespace plovika::host
