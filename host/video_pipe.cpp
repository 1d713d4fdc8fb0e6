// Recording through ffmpeg: the encoder fed frame by frame, then the sound put beside the picture.
#include "host/video_pipe.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/output_file.h"

namespace plovika::host {

namespace {

constexpr const char* kFfmpeg = "ffmpeg";
// x264's speed and quality: the picture is large flat areas and sharp pixel edges, which a fast
// preset keeps well at a constant quality a little above x264's default.
constexpr const char* kPreset = "ultrafast";
constexpr const char* kQuality = "23";
// ultrafast leaves out the arithmetic coder and B-frames, which halve the file for little time.
// Six frame threads rather than x264's one and a half a core: on a many-core machine its
// threads mostly wait on each other's rows of the frames they refer to; six take under half the
// wall time there for less CPU time, and a slightly smaller file of the same quality.
constexpr const char* kEncoderOptions = "cabac=1:bframes=3:threads=6";
// The sound's encoder: ffmpeg's AAC with its fast coder, half the time of its default one for
// a file of the same size and as close to the sound.
constexpr const char* kAudioCoder = "fast";
// Frames not yet taken by ffmpeg: a second and more of the graphics mode, so that a moment
// the encoder spends on one frame does not hold up the run.
constexpr size_t kMaxHeld = 32u << 20;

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

// "dir/out.mp4" -> ".mp4": ffmpeg takes the container from it, so every part keeps it.
std::string extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

// A hidden part of the recording of `path`, made empty and ending in `suffix`; empty when it
// cannot be made (errno says why).
std::string make_part(const std::string& path, const std::string& suffix) {
  std::string part;
  const int fd = create_temporary(path, suffix, part);
  if (fd < 0) return {};
  close(fd);
  return part;
}

void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The picture as a 24-bit BMP file, rows top first (a negative height), each padded to four
// bytes. BMP rather than PPM: its header starts with the file's size, so ffmpeg finds where
// each image ends without parsing a text header that a read may cut in two.
void bmp_image(const Picture& picture, std::vector<uint8_t>& out) {
  constexpr uint32_t kHeaders = 14 + 40;
  const auto row = static_cast<uint32_t>((picture.width * 3 + 3) & ~3);
  const uint32_t pixels = row * static_cast<uint32_t>(picture.height);
  out.clear();
  out.push_back('B');
  out.push_back('M');
  put_le(out, kHeaders + pixels, 4);
  put_le(out, 0, 4);
  put_le(out, kHeaders, 4);
  put_le(out, 40, 4);
  put_le(out, static_cast<uint32_t>(picture.width), 4);
  put_le(out, static_cast<uint32_t>(-picture.height), 4);
  put_le(out, 1, 2);   // planes
  put_le(out, 24, 2);  // bits per pixel
  put_le(out, 0, 4);   // no compression
  put_le(out, pixels, 4);
  for (int i = 0; i < 4; ++i) put_le(out, 0, 4);  // resolution and palette: none
  out.resize(kHeaders + pixels);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* src = &picture.rgb[static_cast<size_t>(y) * picture.width * 3];
    uint8_t* dst = &out[kHeaders + y * row];
    for (int x = 0; x < picture.width; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
}

}  // namespace

std::unique_ptr<VideoPipe> VideoPipe::start(const std::string& path, ProgressLine& progress,
                                            std::string& message, std::string& error) {
  if (!on_path(kFfmpeg)) {
    message = "no ffmpeg program found, so no video is recorded";
    return nullptr;
  }
  // Hidden names of their own, made before ffmpeg starts: another recording to the same name,
  // or a file of the user's, is never written over.
  std::unique_ptr<VideoPipe> pipe(new VideoPipe(path, progress));
  pipe->video_part_ = make_part(path, extension(path));
  if (!pipe->video_part_.empty()) pipe->audio_part_ = make_part(path, ".wav");
  if (pipe->audio_part_.empty()) {
    error = "cannot create the video " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!pipe->launch(message)) return nullptr;
  return pipe;
}

VideoPipe::VideoPipe(std::string path, ProgressLine& progress)
    : path_(std::move(path)), progress_(progress) {}

bool VideoPipe::launch(std::string& message) {
  // A socket rather than a pipe: a send to an ffmpeg that died fails instead of raising
  // SIGPIPE in the whole program.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    message = "cannot start ffmpeg, so no video is recorded";
    return false;
  }
  const std::string scale = "scale=" + std::to_string(kVideoWidth) + ":" +
                            std::to_string(kVideoHeight) + ":flags=neighbor,format=yuv420p";
  const std::string rate = std::to_string(kVideoRateNum) + "/" + std::to_string(kVideoRateDen);
  child_ = spawn({kFfmpeg,  "-hide_banner", "-loglevel",     "error",    "-y",
                  "-f",     "image2pipe",   "-framerate",    rate,       "-c:v",
                  "bmp",    "-i",           "pipe:0",        "-vf",      scale,
                  "-c:v",   "libx264",      "-preset",       kPreset,    "-crf",
                  kQuality, "-x264-params", kEncoderOptions, video_part_},
                 fds[1], fds[0]);
  close(fds[1]);
  if (child_ < 0) {
    close(fds[0]);
    message = "cannot start ffmpeg, so no video is recorded";
    return false;
  }
  socket_ = fds[0];
  sender_ = std::make_unique<SocketSender>(socket_, kMaxHeld);
  std::string why;
  wav_.open(audio_part_, 2, why);  // without it the video is written without sound
  return true;
}

VideoPipe::~VideoPipe() {
  sender_.reset();
  if (socket_ >= 0) close(socket_);
  std::string why;
  if (child_ > 0) wait(child_, why);
  remove_parts();
  progress_.clear();
}

void VideoPipe::remove_parts() {
  wav_.discard();
  for (std::string* part : {&video_part_, &audio_part_}) {
    if (!part->empty()) std::remove(part->c_str());
    part->clear();  // the name may be another's from now on
  }
}

void VideoPipe::frame(const Picture& picture) {
  std::vector<uint8_t> image = sender_->buffer();
  bmp_image(picture, image);
  sender_->put(std::move(image));
  ++frames_;
  if (progress_.due()) {
    char text[32];
    std::snprintf(text, sizeof text, ": %.1f s", seconds());
    progress_.show("plovika: recording " + path_ + text);
  }
}

void VideoPipe::hold(const Picture& shown, Time at, Time gap, uint32_t audio_rate) {
  held_ += gap;
  const RateClock clock(kVideoRateNum, kVideoRateDen);
  const uint64_t frames = clock.count_through(held_) - 1;
  const Time span = clock.at(frames);
  held_ -= span;
  for (uint64_t i = 0; i < frames; ++i) frame(shown);
  // The sound of the moments before `at` may still be on its way through the mix: the silence
  // goes in where the sound reaches `at`, so that what comes after stays in step with the
  // picture.
  const auto frames_at = [&](Time t) {
    return static_cast<uint64_t>(quotient(static_cast<Wide>(t) * audio_rate, kSecond));
  };
  silences_.push_back({frames_at(at), frames_at(span)});
}

void VideoPipe::write_silence(uint64_t frames) {
  const std::vector<int16_t> silence(2 * 4096);
  for (uint64_t left = frames; left > 0;) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(left, 4096));
    wav_.write(silence.data(), n);
    left -= n;
  }
}

void VideoPipe::audio(const int16_t* frames, size_t count) {
  while (!silences_.empty() && silences_.front().at < audio_frames_ + count) {
    const auto before = static_cast<size_t>(
        silences_.front().at > audio_frames_ ? silences_.front().at - audio_frames_ : 0);
    wav_.write(frames, before);
    write_silence(silences_.front().frames);
    silences_.pop_front();
    frames += 2 * before;
    count -= before;
    audio_frames_ += before;
  }
  wav_.write(frames, count);
  audio_frames_ += count;
}

double VideoPipe::seconds() const {
  return static_cast<double>(frames_) * kVideoRateDen / kVideoRateNum;
}

bool VideoPipe::finish(uint32_t rate, std::string& error) {
  progress_.show("plovika: recording " + path_ + ": finishing the picture");
  const bool sent = sender_->close();
  close(socket_);
  socket_ = -1;
  std::string why = "ffmpeg stopped taking frames before the end";
  bool ok = wait(child_, why) && sent;
  child_ = -1;
  for (; !silences_.empty(); silences_.pop_front()) write_silence(silences_.front().frames);
  const bool has_audio = wav_.frames() > 0;
  std::string wav_error;
  const bool audio_whole = wav_.close(rate, wav_error);
  if (ok && has_audio && audio_whole) {
    progress_.show("plovika: recording " + path_ + ": adding the sound");
  }
  if (ok) ok = deliver(has_audio && audio_whole, why);
  remove_parts();
  progress_.clear();
  if (!ok) error = "no video written to " + path_ + ": " + why;
  return ok;
}

std::string VideoPipe::summary() const {
  char text[64];
  std::snprintf(text, sizeof text, " (%.1f s, %.1f MB)", seconds(),
                static_cast<double>(bytes_) / 1e6);
  return "the video " + path_ + text;
}

// Gives `part` the video's own name: the whole file, or (when another run recording to the
// same name renamed its own later) another whole file, never a part of one.
bool VideoPipe::publish(const std::string& part, std::string& why) {
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(part, ec);
  if (std::rename(part.c_str(), path_.c_str()) != 0) {
    why = std::strerror(errno);
    return false;
  }
  bytes_ = ec ? 0 : bytes;
  return true;
}

// Puts the recorded picture (and sound) under the video's own name, by way of a temporary one.
bool VideoPipe::deliver(bool with_audio, std::string& why) {
  if (!with_audio) return publish(video_part_, why);
  const std::string temporary = make_part(path_, extension(path_));
  if (temporary.empty()) {
    why = std::strerror(errno);
    return false;
  }
  pid_t mux = spawn(
      {kFfmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", video_part_, "-i",
       audio_part_, "-c:v", "copy", "-c:a", "aac", "-aac_coder", kAudioCoder, temporary},
      -1, -1);
  const bool ok = mux > 0 && wait(mux, why) && publish(temporary, why);
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace plovika::host
