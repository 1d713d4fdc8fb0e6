#include "host/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/png_file.h"
#include "host/video_pipe.h"
#include "platform/machine.h"

namespace plovika::host {

HeadlessHost::HeadlessHost(Machine& m, const HostSettings& settings)
    : settings_(settings), keys_(m) {}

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
    std::string path = settings_.out_dir + "/audio.wav";
    if (!wav_.open(path, 2)) {
      error = "cannot create " + path;
      return false;
    }
  }
  if (!settings_.video_file.empty()) {
    std::string message;
    video_ = VideoPipe::start(settings_.video_file, message);
    if (!message.empty()) std::fprintf(stderr, "plovika: %s\n", message.c_str());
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
    } else if (error_.empty()) {
      error_ = why;
    }
  }
  if (video_) video_->frame(*f.picture);
}

void HeadlessHost::audio(const int16_t* frames, size_t count, uint32_t rate) {
  if (count == 0 || rate == 0) return;
  if (runs_.empty() || runs_.back().rate != rate) runs_.push_back({rate, {}});
  runs_.back().frames.insert(runs_.back().frames.end(), frames, frames + 2 * count);
}

uint32_t HeadlessHost::main_rate() const {
  uint32_t best = 0;
  double longest = -1;
  for (const AudioRun& run : runs_) {
    double seconds = 0;
    for (const AudioRun& same : runs_) {
      if (same.rate == run.rate) seconds += double(same.frames.size() / 2) / same.rate;
    }
    if (seconds > longest) {
      longest = seconds;
      best = run.rate;
    }
  }
  return best ? best : kSilentWavRate;
}

void HeadlessHost::write_audio(const int16_t* frames, size_t count) {
  wav_.write(frames, count);
  if (video_) video_->audio(frames, count);
}

bool HeadlessHost::finish(std::string& error) {
  const uint32_t rate = main_rate();
  for (const AudioRun& run : runs_) {
    if (run.rate == rate) {
      write_audio(run.frames.data(), run.frames.size() / 2);
      continue;
    }
    RateConverter converter(rate);
    std::vector<int16_t> converted;
    converter.convert(run.frames.data(), run.frames.size() / 2, run.rate, converted);
    converter.flush(converted);
    write_audio(converted.data(), converted.size() / 2);
  }
  runs_.clear();
  if (wav_.is_open() && !wav_.close(rate) && error_.empty()) {
    error_ = "cannot write " + settings_.out_dir + "/audio.wav";
  }
  if (video_) {
    std::string why;
    if (!video_->finish(rate, why) && error_.empty()) error_ = why;
    video_.reset();
  }
  if (!settings_.out_dir.empty()) {
    std::fprintf(stderr, "plovika: wrote audio.wav (%.1f s) and %llu frame(s) to %s\n",
                 static_cast<double>(wav_.frames()) / rate,
                 static_cast<unsigned long long>(frames_saved_), settings_.out_dir.c_str());
  }
  error = error_;
  return error_.empty();
}

}  // namespace plovika::host
