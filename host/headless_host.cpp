/*
 * Runs without a display: start queues the scripted keys and opens the outputs, then the machine's
 * callbacks bring pictures and card sound. Pictures go to PNG files when their retrace is on the
 * shot list, and to the video when there is one. Sound passes through the audio stream, which
 * calls back into write_audio with mixed frames for both the WAV file and the video. Write errors
 * during the run are collected and come out of finish.
 */
#include "host/headless_host.h"

#include <cstdio>
#include <filesystem>

#include "host/png_file.h"
#include "host/video_pipe.h"
#include "platform/machine.h"

namespace plovika::host {

// The settings are kept by reference, so they must outlive the host.
HeadlessHost::HeadlessHost(Machine& m, const HostSettings& settings, uint64_t wav_limit)
    : settings_(settings),
      keys_(m),
      wav_(wav_limit),
      audio_([this](const int16_t* frames, size_t count) { write_audio(frames, count); },
             fitted_cards(m)) {}

// Defined here, where VideoPipe is a complete type, as the unique_ptr needs to delete it.
HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::start(std::string& error) {
  keys_.play(settings_.keys);
  if (!settings_.out_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(settings_.out_dir, ec);
    if (ec) {
      error = "cannot create the folder " + settings_.out_dir + ": " + ec.message();
      return false;
    }
    if (!wav_.open(settings_.out_dir + "/audio.wav", 2, error)) return false;
  }
  if (!settings_.video_file.empty()) {
    std::string message;
    // A message alone does not stop the start; only a non-empty error does.
    video_ = VideoPipe::start(settings_.video_file, progress_, message, error);
    if (!message.empty()) std::fprintf(stderr, "plovika: %s\n", message.c_str());
    if (!error.empty()) return false;
  }
  return true;
}

std::string HeadlessHost::shot_path(uint64_t retrace) const {
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(retrace));
  return settings_.out_dir + name;
}

// The shots are in rising order; those of retraces gone by are passed over.
bool HeadlessHost::shot_due(uint64_t retrace) {
  // The position stays on a matching shot, so wants_picture and frame can both ask about one
  // retrace. With shots 10 and 20, retrace 15 passes over 10 and waits at 20.
  const auto& shots = settings_.shots;
  while (next_shot_ < shots.size() && shots[next_shot_] < retrace) ++next_shot_;
  return next_shot_ < shots.size() && shots[next_shot_] == retrace;
}

bool HeadlessHost::wants_picture(uint64_t retrace) { return video_ || shot_due(retrace); }

void HeadlessHost::frame(const Frame& f) {
  if (!f.picture) return;
  if (shot_due(f.retrace)) {
    std::string why;
    if (write_png(shot_path(f.retrace), *f.picture, why)) {
      ++frames_saved_;
    } else {
      failed(why);
    }
  }
  if (video_) video_->frame(*f.picture);
}

void HeadlessHost::card_audio(AudioSource source, const int16_t* frames, size_t count,
                              uint32_t rate) {
  audio_.audio(source, frames, count, rate);
}

void HeadlessHost::pace(Time) {
  stop_if_signalled();
  // What follows could not be heard in the file: the run ends here, with the file whole.
  if (wav_.full()) throw MachineStopped{MachineStopped::Why::kClosed};
}

void HeadlessHost::write_audio(const int16_t* frames, size_t count) {
  wav_.write(frames, count);
  if (video_) video_->audio(frames, count);
}

// Keeps the first message and counts the rest: three failures give the first text and "2 more".
void HeadlessHost::failed(const std::string& why) {
  if (error_.empty()) {
    error_ = why;
  } else {
    ++more_errors_;
  }
}

// What the closing line names: only what was written.
std::string HeadlessHost::written(bool wav_whole, uint32_t rate, const std::string& video) const {
  std::string what;
  if (!settings_.out_dir.empty() && (wav_whole || frames_saved_ > 0)) {
    if (wav_whole) {
      char wav[48];
      // 441000 frames at 22050 Hz read as 20.0 s.
      std::snprintf(wav, sizeof wav, "audio.wav (%.1f s) and ",
                    static_cast<double>(wav_.frames()) / rate);
      what = wav;
    }
    what += std::to_string(frames_saved_) + " frame(s) to " + settings_.out_dir;
  }
  if (!video.empty()) what += (what.empty() ? "" : ", and ") + video;
  return what;
}

bool HeadlessHost::finish(std::string& error) {
  // This comes first: it may still push held sound through write_audio, so the WAV file and the
  // video must be open, and both need the rate it returns to close.
  const uint32_t rate = audio_.finish();
  bool wav_whole = false;
  if (wav_.is_open()) {
    std::string why;
    wav_whole = wav_.close(rate, why);
    if (!wav_whole) failed(why);
  }
  std::string video;
  if (video_) {
    std::string why;
    if (video_->finish(rate, why)) {
      video = video_->summary();
    } else {
      failed(why);
    }
    video_.reset();
  }
  const std::string what = written(wav_whole, rate, video);
  if (!what.empty()) std::fprintf(stderr, "plovika: wrote %s\n", what.c_str());
  // A full file counts as a failure even when it was closed whole and named above.
  if (wav_.full()) failed("audio.wav is full (a WAV file holds 4 GiB), so the run stopped there");
  error = error_;
  if (more_errors_ > 0) {
    error += " (and " + std::to_string(more_errors_) + " more file(s) could not be written)";
  }
  return error_.empty();
}

}  // namespace plovika::host
