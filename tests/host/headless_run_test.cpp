// The demonstration program run headless: frames as PNG, the same bytes on every run, keys
// from a script, and the exit statuses of Run (as a separate process, through the settings).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "fixtures/demo_program.h"
#include "host/headless_host.h"
#include "host/png_file.h"
#include "host/run.h"
#include "platform/colour.h"
#include "tests/support/process.h"

namespace plovika::host {
namespace {

namespace fs = std::filesystem;

// One scratch folder per process, so that runs in parallel (ctest -j, two build folders)
// never share one; it goes when the test program ends.
fs::path scratch_root() {
  return fs::path(testing::TempDir()) / ("plovika-host-" + std::to_string(getpid()));
}

class ScratchCleanup : public testing::Environment {
 public:
  void TearDown() override { fs::remove_all(scratch_root()); }
};
const testing::Environment* const kCleanup = testing::AddGlobalTestEnvironment(new ScratchCleanup);

std::string fresh_dir(const std::string& name) {
  fs::path dir = scratch_root() / name;
  fs::remove_all(dir);
  return dir.string();
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

Rgb pixel(const Picture& p, int x, int y) {
  const uint8_t* q = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  return {q[0], q[1], q[2]};
}

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kYellow{255, 255, 0};

HostSettings demo_settings(const std::string& out) {
  HostSettings s;
  s.out_dir = out;
  s.shots = {1, 2, 3};
  std::string error;
  s.keys = *parse_key_script("0.1:esc", error);
  return s;
}

TEST(HeadlessRun, FramesShowWhatWasDrawnAndRepeatByteForByte) {
  std::string first = fresh_dir("frames-a"), second = fresh_dir("frames-b");
  HostSettings a = demo_settings(first), b = demo_settings(second);
  ASSERT_EQ(run_with({}, HostKind::kHeadless, a, demo::demo_program), 0);
  ASSERT_EQ(run_with({}, HostKind::kHeadless, b, demo::demo_program), 0);
  for (const char* name : {"frame-000001.png", "frame-000002.png", "frame-000003.png"}) {
    auto x = read_file(first + "/" + name), y = read_file(second + "/" + name);
    ASSERT_FALSE(x.empty()) << name;
    EXPECT_EQ(x, y) << name;
  }
  EXPECT_EQ(read_file(first + "/audio.wav"), read_file(second + "/audio.wav"));

  Picture one, two;
  std::string error;
  ASSERT_TRUE(read_png(first + "/frame-000001.png", one, error)) << error;
  ASSERT_TRUE(read_png(first + "/frame-000002.png", two, error)) << error;
  ASSERT_EQ(one.width, 320);
  ASSERT_EQ(one.height, 200);
  EXPECT_EQ(pixel(one, 0, 0), kRed);
  EXPECT_EQ(pixel(one, 159, 99), kRed);
  EXPECT_EQ(pixel(one, 160, 99), kBlack);
  EXPECT_EQ(pixel(one, 160, 100), kGreen);
  EXPECT_EQ(pixel(one, 100, 100), kBlack);
  EXPECT_EQ(pixel(one, 319, 199), kGreen);
  // After the first retrace the program changed a colour and drew the blue box.
  EXPECT_EQ(pixel(two, 0, 0), kYellow);
  EXPECT_EQ(pixel(two, 80, 50), kBlue);
  EXPECT_EQ(pixel(two, 160, 100), kBlue);
  EXPECT_EQ(pixel(two, 240, 150), kGreen);
  EXPECT_EQ(pixel(two, 79, 120), kBlack);
}

TEST(HeadlessRun, WithoutSoundStillWritesAnEmptyWav) {
  std::string out = fresh_dir("silent");
  HostSettings s = demo_settings(out);
  MachineConfig quiet;
  quiet.sound_blaster = kCardNone;
  ASSERT_EQ(run_with(quiet, HostKind::kHeadless, s, demo::demo_program), 0);
  auto wav = read_file(out + "/audio.wav");
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(wav[24] | wav[25] << 8, 22050);
}

// The file's rate is chosen as the audio comes, with nothing to look ahead at: that of the
// first sound that is not silence (a card's silence before it is programmed comes at the
// rate it starts with). Audio at any other rate is converted, silence held back included.
TEST(HeadlessRun, AudioTakesTheRateOfTheFirstSoundAndConvertsTheRest) {
  std::vector<int16_t> tone(2 * 4410);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(i % 200 * 100);
  const std::vector<int16_t> silence(2 * 4410, 0);
  struct Piece {
    const std::vector<int16_t>* frames;
    size_t count;
    uint32_t rate;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    uint32_t rate;
    size_t frames;
  } cases[] = {
      {"silence, then music",
       {{&silence, 2205, 22050}, {&tone, 4410, 44100}, {&tone, 4410, 44100}},
       44100,
       4410 + 2 * 4410},
      {"music, then longer music",
       {{&tone, 2205, 22050}, {&tone, 4410, 44100}, {&tone, 4410, 44100}},
       22050,
       2205 + 4410},
      {"silence only", {{&silence, 2205, 22050}, {&silence, 4410, 11025}}, 11025, 1102 + 4410},
      {"nothing", {}, kSilentWavRate, 0},
  };
  for (const Case& c : cases) {
    std::string out = fresh_dir("rates");
    HostSettings s;
    s.out_dir = out;
    Machine m;
    {
      HeadlessHost host(m, s);
      std::string error;
      ASSERT_TRUE(host.start(error)) << error;
      for (const Piece& p : c.pieces) {
        host.card_audio(AudioSource::kSoundBlaster, p.frames->data(), p.count, p.rate);
      }
      ASSERT_TRUE(host.finish(error)) << error;
    }
    auto wav = read_file(out + "/audio.wav");
    ASSERT_GE(wav.size(), 44u) << c.name;
    EXPECT_EQ(static_cast<uint32_t>(wav[24] | wav[25] << 8 | wav[26] << 16), c.rate) << c.name;
    EXPECT_EQ((wav.size() - 44) / 4, c.frames) << c.name;  // nothing converted is held back
  }
}

// A run that ends on its time limit hands over the cards' audio up to its last moment: the
// file holds each card's rate times the run's length, with the frame at the start.
TEST(HeadlessRun, TheFileHoldsEveryFrameUpToTheRunsEnd) {
  struct Case {
    const char* name;
    bool gus;
    uint32_t rate;
    size_t frames;
  } cases[] = {
      {"gus card, 14 voices", true, 44100, 110251},
      {"Sound Blaster, power-on rate", false, 22222, 55556},
  };
  for (const Case& c : cases) {
    MachineConfig config;
    config.gus = c.gus;
    config.sound_blaster = c.gus ? kCardNone : kCardSb;
    std::string out = fresh_dir("whole-run");
    HostSettings s;
    s.out_dir = out;
    s.timeout = 2500 * kMillisecond;
    // Microsecond steps, so that the run stops a microsecond past its limit.
    auto idle = [](Machine& m) {
      for (;;) m.advance(kMicrosecond);
    };
    ASSERT_EQ(run_with(config, HostKind::kHeadless, s, idle), kExitTimeout) << c.name;
    auto wav = read_file(out + "/audio.wav");
    ASSERT_GE(wav.size(), 44u) << c.name;
    EXPECT_EQ(static_cast<uint32_t>(wav[24] | wav[25] << 8 | wav[26] << 16), c.rate) << c.name;
    EXPECT_EQ((wav.size() - 44) / 4, c.frames) << c.name;
  }
}

// One card's piece of audio: a tone, or the silence of an idle card.
struct CardPiece {
  AudioSource source;
  uint32_t rate;
  size_t frames;
  bool tone;
};

// The file a machine with the pieces' cards fitted writes from them.
std::vector<uint8_t> headless_wav(const std::string& name, const std::vector<CardPiece>& pieces) {
  std::string out = fresh_dir(name);
  HostSettings s;
  s.out_dir = out;
  MachineConfig cards;
  for (const CardPiece& p : pieces) {
    if (p.source == AudioSource::kSoundBlaster) cards.sound_blaster = kCardSbPro;
    if (p.source == AudioSource::kGus) cards.gus = true;
  }
  Machine m(cards);
  {
    HeadlessHost host(m, s);
    std::string error;
    EXPECT_TRUE(host.start(error)) << error;
    for (const CardPiece& p : pieces) {
      std::vector<int16_t> frames(2 * p.frames, 0);
      for (size_t i = 0; p.tone && i < frames.size(); ++i) {
        frames[i] = static_cast<int16_t>(i / 2 % 50 * 200 - 5000);
      }
      host.card_audio(p.source, frames.data(), p.frames, p.rate);
    }
    EXPECT_TRUE(host.finish(error)) << error;
  }
  return read_file(out + "/audio.wav");
}

// Sound that a WAV file cannot hold stops the run at its next step, with the file whole and
// the reason said.
TEST(HeadlessRun, AFullWavStopsTheRunWithTheFileWhole) {
  const std::string out = fresh_dir("full");
  HostSettings s;
  s.out_dir = out;
  MachineConfig config;
  config.sound_blaster = kCardSbPro;
  Machine m(config);
  HeadlessHost host(m, s, 4000);  // bytes of samples: 1,000 frames
  std::string error;
  ASSERT_TRUE(host.start(error)) << error;
  const std::vector<int16_t> tone(2 * 600, 1000);
  host.card_audio(AudioSource::kSoundBlaster, tone.data(), 600, 22050);
  EXPECT_NO_THROW(host.pace(m.now()));
  host.card_audio(AudioSource::kSoundBlaster, tone.data(), 600, 22050);
  EXPECT_THROW(host.pace(m.now()), MachineStopped);
  EXPECT_FALSE(host.finish(error));
  EXPECT_EQ(error, "audio.wav is full (a WAV file holds 4 GiB), so the run stopped there");
  const auto wav = read_file(out + "/audio.wav");
  ASSERT_EQ(wav.size(), 44u + 4000);
  EXPECT_EQ(wav[40] | wav[41] << 8, 4000);
}

uint32_t wav_file_rate(const std::vector<uint8_t>& wav) {
  return wav.size() < 44 ? 0 : wav[24] | wav[25] << 8 | wav[26] << 16;
}

constexpr auto kSb = AudioSource::kSoundBlaster;
constexpr auto kGus = AudioSource::kGus;

TEST(HeadlessRun, WithTwoCardsTheFileFollowsTheCardThatPlays) {
  struct Case {
    const char* name;
    std::vector<CardPiece> both;
    uint32_t rate;
    std::vector<CardPiece> alone;  // what the same file holds from one card; empty: no such card
  } cases[] = {
      {"the Sound Blaster plays beside an idle gus card",
       {{kSb, 11025, 200, false},
        {kGus, 44100, 3000, false},
        {kSb, 22050, 1000, true},
        {kGus, 44100, 3000, false}},
       22050,
       {{kSb, 11025, 200, false}, {kSb, 22050, 1000, true}}},
      {"the gus card plays beside an idle Sound Blaster",
       {{kSb, 22050, 1000, false},
        {kGus, 44100, 2000, true},
        {kSb, 22050, 1000, false},
        {kGus, 44100, 2000, true}},
       44100,
       {{kGus, 44100, 4000, true}}},
      {"both play: the first to sound gives the rate",
       {{kGus, 44100, 100, false}, {kSb, 22050, 2000, true}, {kGus, 44100, 4000, true}},
       22050,
       {}},
      {"neither plays", {{kSb, 22050, 2000, false}, {kGus, 32000, 3000, false}}, 32000, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "two-" + std::to_string(n++);
    const std::vector<uint8_t> wav = headless_wav(id, c.both);
    EXPECT_EQ(wav_file_rate(wav), c.rate);
    if (!c.alone.empty()) {
      EXPECT_EQ(wav, headless_wav(id + "-alone", c.alone));
    }
  }
}

TEST(HeadlessRun, TwoPlayingCardsAreAddedForTheLongerOnesLength) {
  // A steady level from each card: the file holds their sum while both play.
  const std::vector<uint8_t> wav = headless_wav(
      "two-sum", {{kSb, 44100, 4410, true}, {kGus, 44100, 2205, true}});
  ASSERT_EQ(wav.size(), 44u + 4u * 4410);
  auto sample = [&](size_t frame) {
    return static_cast<int16_t>(wav[44 + 4 * frame] | wav[45 + 4 * frame] << 8);
  };
  const int16_t one = static_cast<int16_t>(7 * 200 - 5000);  // the tone at frame 7
  EXPECT_EQ(sample(7), 2 * one);
  EXPECT_EQ(sample(2252), static_cast<int16_t>(2 * 200 - 5000));  // the first card alone
}

// --- the demo as its own process, configured only through the environment ---

using test_support::Outcome;

Outcome run_demo(const std::map<std::string, std::string>& env,
                 const std::vector<std::string>& args = {}) {
  std::string dir = fresh_dir("process");
  fs::create_directories(dir);
  return test_support::run_process(PLOVIKA_BINARY_DIR "/fixtures/demo/plovika-demo", args, env,
                                   fs::current_path().string(), dir);
}

TEST(HeadlessProcess, EndsOnScriptedEscAndPrintsTheTextScreen) {
  // Into a file: the rows above the cursor as plain text.
  Outcome o = run_demo({{"PLOVIKA_HOST", "headless"}, {"PLOVIKA_KEYS", "0.5:esc"}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "demo\nHello\nplain\n");
}

// A dumb terminal (TERM=dumb) shows escapes as they are, so it gets plain text too.
TEST(HeadlessProcess, TextScreenInColourOnlyOnATerminalWithoutNoColor) {
  struct Case {
    const char* no_color;  // null: not set
    const char* term;      // null: not set
    bool colour;
  } cases[] = {{nullptr, nullptr, true},
               {"", "xterm", true},
               {"1", nullptr, false},
               {nullptr, "dumb", false}};
  std::string dir = fresh_dir("terminal");
  fs::create_directories(dir);
  for (const Case& c : cases) {
    test_support::Command demo{PLOVIKA_BINARY_DIR "/fixtures/demo/plovika-demo",
                               {},
                               {{"PLOVIKA_HOST", "headless"}, {"PLOVIKA_KEYS", "0.5:esc"}},
                               fs::current_path().string()};
    if (c.no_color) demo.env["NO_COLOR"] = c.no_color;
    if (c.term) demo.env["TERM"] = c.term;
    Outcome o = test_support::run_on_terminal(demo, dir);
    SCOPED_TRACE(c.no_color ? std::string("NO_COLOR=\"") + c.no_color + "\"" : "no NO_COLOR");
    SCOPED_TRACE(c.term ? std::string("TERM=") + c.term : "no TERM");
    EXPECT_EQ(o.status, 0) << o.err;
    if (c.colour) {
      // Rows 0 and 1 in their colours, with a reset after each line and at the end.
      EXPECT_EQ(o.out.rfind("demo\n\x1b[38;2;", 0), 0u) << o.out;
      EXPECT_NE(o.out.find("Hello\x1b[0m\n"), std::string::npos) << o.out;
      EXPECT_NE(o.out.find("mplain\x1b[0m\n\x1b[0m"), std::string::npos) << o.out;
      EXPECT_EQ(o.out.substr(o.out.size() - 4), "\x1b[0m");
    } else {
      EXPECT_EQ(o.out, "demo\nHello\nplain\n");
    }
  }
}

TEST(HeadlessProcess, ExitStatusesAndMessages) {
  // The program's own exit status; the text screen is printed only after a normal end.
  Outcome own = run_demo({{"PLOVIKA_HOST", "headless"}, {"PLOVIKA_KEYS", "0.5:esc"}}, {"7"});
  EXPECT_EQ(own.status, 7) << own.err;
  EXPECT_EQ(own.out.find("Hello"), std::string::npos);

  Outcome late = run_demo({{"PLOVIKA_HOST", "headless"}, {"PLOVIKA_TIMEOUT", "1.5"}});
  EXPECT_EQ(late.status, 124);
  EXPECT_NE(late.err.find("PLOVIKA_TIMEOUT"), std::string::npos) << late.err;

  // A malformed script stops everything before the program runs.
  Outcome bad = run_demo({{"PLOVIKA_HOST", "headless"}, {"PLOVIKA_KEYS", "0.5:esc 1:escape"}});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("\"1:escape\""), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out, "");

  // No display named: the default host is the headless one.
  Outcome fallback = run_demo({{"PLOVIKA_KEYS", "0.2:esc"}});
  EXPECT_EQ(fallback.status, 0) << fallback.err;
}

TEST(HeadlessProcess, SaysWhereItWroteItsOutput) {
  std::string out = fresh_dir("said");
  Outcome o = run_demo({{"PLOVIKA_HOST", "headless"},
                        {"PLOVIKA_KEYS", "0.2:esc"},
                        {"PLOVIKA_OUT", out},
                        {"PLOVIKA_SHOTS", "2"}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find(out), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(out + "/frame-000002.png"));
  EXPECT_FALSE(fs::exists(out + "/frame-000001.png"));
  EXPECT_TRUE(fs::exists(out + "/audio.wav"));
}

TEST(HeadlessProcess, VideoThroughFfmpegOrAMessageWithoutIt) {
  std::string dir = fresh_dir("video");
  fs::create_directories(dir);
  std::string video = dir + "/demo.mp4";
  Outcome missing = run_demo({{"PLOVIKA_HOST", "headless"},
                              {"PLOVIKA_KEYS", "0.2:esc"},
                              {"PLOVIKA_VIDEO", video},
                              {"PATH", "/nonexistent"}});
  EXPECT_EQ(missing.status, 0) << missing.err;
  EXPECT_NE(missing.err.find("ffmpeg"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(video));

  if (system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg here";
  Outcome made = run_demo(
      {{"PLOVIKA_HOST", "headless"}, {"PLOVIKA_KEYS", "0.2:esc"}, {"PLOVIKA_VIDEO", video}});
  EXPECT_EQ(made.status, 0) << made.err;
  ASSERT_TRUE(fs::exists(video)) << made.err;
  EXPECT_GT(fs::file_size(video), 1000u);
  // Only the finished file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace plovika::host
