// The intro recorded to video from both hosts: headless, and in a window on a virtual X
// server. Every frame checked is the picture the headless host saved as PNG for that retrace,
// and the sound beside it is the headless WAV's within a frame's time. The window's run is
// real time on a loaded machine: a stall holds its picture longer, so each shot is looked for
// from its own retrace on, and the sound is checked where it was found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/virtual_display.h"
#include "tests/support/intro_exe.h"
#include "tests/support/output_check.h"
#include "tests/support/process.h"

namespace plovika {
namespace {

namespace fs = std::filesystem;
using test_support::Outcome;

using test_support::kIntroExe;
constexpr double kFps = 70.086;
constexpr int kWidth = 960, kHeight = 720;
constexpr int kThumbWidth = 160, kThumbHeight = 120;
constexpr int kAudioRate = 44100;
// The title (still), the fire with the music (twice), the fade, and the end screen in text.
constexpr int kShots[] = {150, 500, 560, 700, 850};

// What ffmpeg writes to standard output for `args` (input, filters, output format).
std::string ffmpeg(const std::string& args) {
  const std::string command = "ffmpeg -v error -nostdin " + args + " - 2>/dev/null";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[1 << 16];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string png_path(const fs::path& out, int retrace) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", retrace);
  return (out / name).string();
}

// The recording's scaling, and the small grey pictures that find a shot in a video quickly.
const std::string kAsRecorded = "scale=960:720:flags=neighbor";
const std::string kThumb = "scale=160:120:flags=area,format=gray";

// A PNG as the video shows it, or as a small grey picture.
std::string png_frame(const std::string& png) {
  return ffmpeg("-i '" + png + "' -vf " + kAsRecorded + " -pix_fmt rgb24 -f rawvideo");
}
std::string png_thumbnail(const std::string& png) {
  return ffmpeg("-i '" + png + "' -vf '" + kAsRecorded + "," + kThumb + "' -f rawvideo");
}

std::string video_frame(const std::string& video, int index) {
  return ffmpeg("-i '" + video + "' -vf 'select=eq(n\\," + std::to_string(index) +
                ")' -frames:v 1 -pix_fmt rgb24 -f rawvideo");
}
std::string thumbnails(const std::string& video) {
  return ffmpeg("-i '" + video + "' -vf '" + kThumb + "' -f rawvideo");
}

double psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
    sum += d * d;
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

double mean_difference(const std::string& a, size_t at, const std::string& b) {
  double sum = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    sum += std::abs(static_cast<uint8_t>(a[at + i]) - static_cast<uint8_t>(b[i]));
  }
  return sum / static_cast<double>(b.size());
}

// The first frame from `from` on that looks most like `thumb` (of the frames alike, the
// earliest: a still picture lasts many frames); -1 when there is none. The window's stalls
// only ever add frames, so a shot is never earlier than its retrace.
int find_frame(const std::string& thumbs, const std::string& thumb, int from) {
  const size_t size = thumb.size();
  if (size == 0) return -1;
  const int frames = static_cast<int>(thumbs.size() / size);
  int best = -1;
  double best_difference = 1e9;
  for (int i = from; i < frames; ++i) {
    const double d = mean_difference(thumbs, static_cast<size_t>(i) * size, thumb);
    if (d + 0.5 < best_difference) {
      best = i;
      best_difference = d;
    }
  }
  return best;
}

std::vector<int16_t> mono_audio(const std::string& input) {
  const std::string raw = ffmpeg("-i '" + input + "' -vn -ac 1 -ar " + std::to_string(kAudioRate) +
                                 " -f s16le");
  std::vector<int16_t> samples(raw.size() / 2);
  std::copy_n(raw.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
  return samples;
}

struct Lag {
  int samples = 0;
  double correlation = 0;
};

// Where 0.1 s of `reference` from `at` lies in `other` near `other_at`, within 40 ms.
Lag lag_between(const std::vector<int16_t>& reference, size_t at, const std::vector<int16_t>& other,
                size_t other_at) {
  const int length = kAudioRate / 10, reach = kAudioRate / 25;
  Lag best;
  if (at + length > reference.size() || other_at < static_cast<size_t>(reach) ||
      other_at + length + reach > other.size()) {
    return best;
  }
  for (int lag = -reach; lag <= reach; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (int i = 0; i < length; ++i) {
      const double x = reference[at + i], y = other[other_at + lag + i];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    const double c = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    if (c > best.correlation) best = {lag, c};
  }
  return best;
}

// Whether the sound from the video's frame that shows retrace `frame` + 1 on is the headless
// sound from `frame` on, within a frame's time; `where` finds that frame in the video. A stall
// of the window within the tenth of a second compared puts silence there, so the next four
// tenths are tried too, each from the frame that shows it.
void expect_sound_in_step(const std::vector<int16_t>& played, int frame,
                          const std::vector<int16_t>& heard, const std::function<int(int)>& where,
                          int tries) {
  Lag lag;
  for (int tenth = 0; tenth < tries; ++tenth) {
    const int f = frame + static_cast<int>(tenth * kFps / 10);
    const int index = where(f);
    lag = lag_between(played, static_cast<size_t>(f / kFps * kAudioRate), heard,
                      static_cast<size_t>(index / kFps * kAudioRate));
    if (lag.correlation > 0.8 && std::abs(lag.samples) <= kAudioRate / kFps) return;
  }
  ADD_FAILURE() << "the sound is " << lag.samples << " samples off, correlation "
                << lag.correlation;
}

class Recording : public test_support::IntroExeTest {
 protected:
  void SetUp() override {
    IntroExeTest::SetUp();
    if (HasFatalFailure()) return;
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  }

  // The same run in both hosts: the title left at 3 s, Esc at 8 s, the clock at noon.
  std::map<std::string, std::string> env(const std::string& host, const std::string& video) {
    std::string shots;
    for (int s : kShots) shots += (shots.empty() ? "" : ",") + std::to_string(s);
    return {{"PLOVIKA_HOST", host},          {"PLOVIKA_KEYS", "3:space 8:esc"},
            {"PLOVIKA_TIME", "12:00:00"},    {"PLOVIKA_VIDEO", (dir_ / video).string()},
            {"PLOVIKA_OUT", out().string()}, {"PLOVIKA_SHOTS", shots},
            {"PLOVIKA_TIMEOUT", "60"}};
  }
  fs::path out() const { return dir_ / "out"; }

  // Checks every shot in `video`; `exact`: each at its own retrace, or else found later, the
  // frames between shots found by the headless video's.
  void expect_shots(const std::string& video, bool exact) {
    const std::string thumbs = exact ? "" : thumbnails(video);
    const std::string headless_thumbs = exact ? "" : thumbnails((dir_ / "headless.mp4").string());
    const size_t thumb_size = size_t{kThumbWidth} * kThumbHeight;
    const std::vector<int16_t> heard = mono_audio(video);
    const std::vector<int16_t> played = mono_audio((out() / "audio.wav").string());
    int from = 0;
    for (int shot : kShots) {
      SCOPED_TRACE("retrace " + std::to_string(shot));
      const std::string png = png_path(out(), shot);
      int index = shot - 1;  // the first frame of the video is the first retrace's
      if (!exact) index = find_frame(thumbs, png_thumbnail(png), std::max(from, shot - 1));
      ASSERT_GE(index, 0) << "not in the video";
      from = index;
      const std::string want = png_frame(png);
      ASSERT_EQ(want.size(), size_t{kWidth} * kHeight * 3);
      // The encoder's loss leaves 29 dB or more (the text screen's coloured strokes the least);
      // the next frame of the fire is below 21.
      EXPECT_GT(psnr(video_frame(video, index), want), 27.0) << "frame " << index;
      if (exact && shot == 500) {  // in the window, a stall may hold the frame longer
        EXPECT_LT(psnr(video_frame(video, index + 1), want), 24.0);
      }

      if (shot == 500 || shot == 560 || shot == 700) {  // where the music plays
        const int shown = index;
        const auto where = [&](int f) {
          if (exact) return f;
          if (f == shot - 1) return shown;
          return find_frame(thumbs, headless_thumbs.substr(f * thumb_size, thumb_size), shown);
        };
        expect_sound_in_step(played, shot - 1, heard, where, exact ? 1 : 5);
      }
    }
  }
};

TEST_F(Recording, HeadlessVideoShowsTheSavedFramesWithTheirSound) {
  Outcome o = test_support::run_process(kIntroExe, {}, env("headless", "headless.mp4"),
                                        PLOVIKA_BINARY_DIR, dir_.string());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("and the video " + (dir_ / "headless.mp4").string() + " (13.2 s, "),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find('\r'), std::string::npos) << "no progress line into a file";
  expect_shots((dir_ / "headless.mp4").string(), true);
}

TEST_F(Recording, WindowVideoShowsWhatHeadlessSavedWithItsSound) {
  if (!fixtures::virtual_display_installed()) GTEST_SKIP() << "no Xvfb here";
  // The frames the window recording must show: the headless host's, of the same run, and
  // its video to find the frames between them.
  Outcome headless = test_support::run_process(kIntroExe, {}, env("headless", "headless.mp4"),
                                               PLOVIKA_BINARY_DIR, dir_.string());
  ASSERT_EQ(headless.status, 0) << headless.err;

  fixtures::VirtualDisplay server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  auto window_env = env("window", "window.mp4");
  window_env["DISPLAY"] = server.name();
  window_env["SDL_AUDIODRIVER"] = "dummy";
  // The X libraries SDL loads and unloads leave allocations the leak check cannot name.
  window_env["ASAN_OPTIONS"] = "detect_leaks=0";
  Outcome o = test_support::finish_process(
      test_support::start_process(kIntroExe, {}, window_env, PLOVIKA_BINARY_DIR, dir_.string()),
      std::chrono::seconds(120));
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string video = (dir_ / "window.mp4").string();
  EXPECT_NE(o.err.find("plovika: wrote the video " + video), std::string::npos) << o.err;
  expect_shots(video, false);
}

// A short recording, headless, of the first seconds (the time limit ends it: status 124).
std::map<std::string, std::string> short_recording(const std::string& video,
                                                   const std::string& seconds) {
  return {{"PLOVIKA_HOST", "headless"}, {"PLOVIKA_VIDEO", video}, {"PLOVIKA_TIMEOUT", seconds}};
}

// The parts of a recording lie under hidden names of their own until the video is whole: a
// user's files named like them are left alone, and a name as long as a folder takes is written.
TEST_F(Recording, ThePartsTakeNoNameOfTheUsersAndAnyNameIsWritten) {
  struct Case {
    const char* what;
    std::string name;
    std::vector<std::string> users;  // files beside it that must stay as they were
  } cases[] = {
      {"the parts' old names", "v.mp4", {"v.video.mp4", "v.mp4.audio.wav", ".v.mp4.audio.wav"}},
      {"a 254-byte name", std::string(250, 'n') + ".mp4", {}},
      {"a 255-byte name in another container", std::string(251, 'm') + ".mkv", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out());
    fs::create_directories(out());
    for (const std::string& user : c.users) std::ofstream(out() / user) << "the user's";
    const std::string video = (out() / c.name).string();
    Outcome o = test_support::run_process(kIntroExe, {}, short_recording(video, "2"),
                                          PLOVIKA_BINARY_DIR, dir_.string());
    EXPECT_EQ(o.status, 124) << o.err;
    EXPECT_NE(o.err.find("plovika: wrote the video " + video + " (2.0 s, "), std::string::npos)
        << o.err;
    EXPECT_TRUE(fs::exists(video) && test_support::decodes_to_its_end(video));
    for (const std::string& user : c.users) {
      EXPECT_EQ(test_support::slurp((out() / user).string()), "the user's") << user;
    }
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out())) files += entry.is_regular_file();
    EXPECT_EQ(files, c.users.size() + 1) << "a part was left";
  }
}

// Two runs recording to one name at once: both finish and say so, and the name holds the
// whole video of one of them, with no part of either left.
TEST_F(Recording, TwoRecordingsToOneNameLeaveOneWholeVideo) {
  const std::string video = (out() / "both.mp4").string();
  std::vector<test_support::Started> runs;
  for (const char* seconds : {"3", "4"}) {
    const fs::path scratch = dir_ / seconds;
    fs::create_directories(scratch);
    runs.push_back(test_support::start_process(kIntroExe, {}, short_recording(video, seconds),
                                               PLOVIKA_BINARY_DIR, scratch.string()));
  }
  for (const auto& run : runs) {
    Outcome o = test_support::finish_process(run, std::chrono::seconds(60));
    EXPECT_EQ(o.status, 124) << o.err;
    EXPECT_NE(o.err.find("plovika: wrote the video " + video), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("no video"), std::string::npos) << o.err;
  }
  EXPECT_TRUE(fs::exists(video) && test_support::decodes_to_its_end(video));
  EXPECT_EQ(test_support::leftovers(out().string()), std::vector<std::string>{});
  EXPECT_EQ(std::distance(fs::directory_iterator(out()), fs::directory_iterator()), 1);
}

// A name the video cannot be recorded under, or an empty output folder, stops everything
// before the program starts, in one line naming the setting.
TEST_F(Recording, UnusableOutputNamesAreRefusedBeforeTheRun) {
  fs::create_directories(dir_ / "folder.mp4");
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"PLOVIKA_VIDEO", (dir_ / "missing" / "v.mp4").string()},
      {"PLOVIKA_VIDEO", (dir_ / "v").string()},
      {"PLOVIKA_VIDEO", (dir_ / "folder.mp4").string()},
      {"PLOVIKA_VIDEO", "/dev/null"},
      {"PLOVIKA_OUT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Outcome o = test_support::run_process(
        kIntroExe, {}, {{"PLOVIKA_HOST", "headless"}, {"PLOVIKA_TIMEOUT", "2"}, {c.name, c.value}},
        PLOVIKA_BINARY_DIR, dir_.string());
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_EQ(o.out, "") << "the program started";
    EXPECT_EQ(o.err.rfind("plovika: " + std::string(c.name) + "=\"" + c.value + "\": ", 0), 0u)
        << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
}

}  // namespace
}  // namespace plovika
