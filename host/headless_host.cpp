#include "host/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/line_mixer.h"
#include "host/png_file.h"
#include "host/rate_converter.h"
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

void HeadlessHost::card_audio(AudioSource source, const int16_t* frames, size_t count,
                              uint32_t rate) {
  if (count == 0 || rate == 0) return;
  CardAudio& runs = cards_[static_cast<size_t>(source)];
  if (runs.empty() || runs.back().rate != rate) runs.push_back({rate, {}});
  runs.back().frames.insert(runs.back().frames.end(), frames, frames + 2 * count);
}

namespace {

// The rate a card played longest at; 0 when it gave no audio.
uint32_t longest_rate(const CardAudio& runs) {
  uint32_t best = 0;
  double longest = -1;
  for (const AudioRun& run : runs) {
    double seconds = 0;
    for (const AudioRun& same : runs) {
      if (same.rate == run.rate) seconds += double(same.frames.size() / 2) / same.rate;
    }
    if (seconds > longest) {
      longest = seconds;
      best = run.rate;
    }
  }
  return best;
}

bool sounded(const CardAudio& runs) {
  return std::any_of(runs.begin(), runs.end(), [](const AudioRun& run) {
    return std::any_of(run.frames.begin(), run.frames.end(), [](int16_t v) { return v != 0; });
  });
}

// The cards that go into the file: those that made a sound, or all when none did.
std::array<bool, kAudioSources> heard_cards(const std::array<CardAudio, kAudioSources>& cards) {
  std::array<bool, kAudioSources> heard{};
  for (size_t i = 0; i < kAudioSources; ++i) heard[i] = sounded(cards[i]);
  if (std::none_of(heard.begin(), heard.end(), [](bool h) { return h; })) heard.fill(true);
  return heard;
}

// A card's whole audio at `rate`, each run converted from its own.
std::vector<int16_t> at_rate(const CardAudio& runs, uint32_t rate) {
  RateConverter converter(rate);
  std::vector<int16_t> out;
  for (const AudioRun& run : runs) {
    converter.convert(run.frames.data(), run.frames.size() / 2, run.rate, out);
  }
  converter.flush(out);
  return out;
}

}  // namespace

uint32_t wav_rate(const std::array<CardAudio, kAudioSources>& cards) {
  const auto heard = heard_cards(cards);
  uint32_t rate = 0;
  for (size_t i = 0; i < kAudioSources; ++i) {
    if (heard[i]) rate = std::max(rate, longest_rate(cards[i]));
  }
  return rate ? rate : kSilentWavRate;
}

void HeadlessHost::write_audio(const int16_t* frames, size_t count) {
  wav_.write(frames, count);
  if (video_) video_->audio(frames, count);
}

// The cards' audio at `rate`, added together; as long as the longest of them.
std::vector<int16_t> HeadlessHost::mixed(uint32_t rate) const {
  const auto heard = heard_cards(cards_);
  std::vector<int16_t> mix;
  for (size_t i = 0; i < kAudioSources; ++i) {
    if (!heard[i]) continue;
    std::vector<int16_t> line = at_rate(cards_[i], rate);
    if (line.size() > mix.size()) mix.resize(line.size(), 0);
    mix_into(mix.data(), line.data(), line.size());
  }
  return mix;
}

bool HeadlessHost::finish(std::string& error) {
  const uint32_t rate = wav_rate(cards_);
  const std::vector<int16_t> mix = mixed(rate);
  write_audio(mix.data(), mix.size() / 2);
  for (CardAudio& runs : cards_) runs.clear();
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
