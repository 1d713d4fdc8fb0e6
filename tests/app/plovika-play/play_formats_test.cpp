// plovika-play with the module files people have: every tag of the MOD family and the old
// 15-sample format on the cards that take them, other trackers' formats refused by name; and
// what a listener does with a song: --info, --solo and --mute, --seek, --gain, and their keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/module_writer.h"
#include "formats/module_layout.h"
#include "tests/support/installed_modules.h"
#include "tests/support/play_command.h"
#include "tests/support/process.h"

namespace plovika::test {
namespace {

using test_support::line_count;
using test_support::Outcome;
using test_support::read_wav;
using test_support::run_play;
using test_support::Wav;

// One pattern at speed 1 with a tone on the last channel: the first pass is 64 ticks.
ModuleWriter quick_song(ModuleWriter w) {
  w.sample(1) = square_sample();
  w.cell(0, 0, w.channels() - 1) = {428, 1, 0xF, 0x01};
  return w;
}

// 64 ticks: on the GF1 from the first tick (the 21st clock interrupt) to the update phase of
// the second pass's first; on the Sound Blaster 20 interrupts a tick, with the ticks before the
// first row and the lead still in the ring six more.
constexpr double kGusPassSeconds = (21 + 5 + 64 * 20.48) / 1024;
constexpr double kSbPassSeconds = (64 + 6) * 20.0 / 1024;

// Frames with sound on either side.
size_t loud_frames(const Wav& w) {
  size_t loud = 0;
  for (size_t i = 0; i + 1 < w.samples.size(); i += 2) {
    loud += w.samples[i] != 0 || w.samples[i + 1] != 0;
  }
  return loud;
}

std::string path_of(const TempModule& f) { return f.dir() + "/" + f.name(); }

struct FormatCase {
  std::string tag;  // "" for the 15-sample format
  int channels;
};

std::vector<FormatCase> family() {
  std::vector<FormatCase> cases = {{"M.K.", 4}, {"M!K!", 4}, {"FLT4", 4}, {"FLT8", 8},
                                   {"OCTA", 8}, {"CD81", 8}, {"", 4}};
  for (int n = 1; n <= 4; ++n) cases.push_back({"TDZ" + std::to_string(n), n});
  for (int n = 1; n <= 9; ++n) cases.push_back({std::to_string(n) + "CHN", n});
  for (int n = 10; n <= 32; ++n) cases.push_back({std::to_string(n) + "CH", n});
  return cases;
}

// Each plays its first pass on the GF1, at the rate of a voice per channel beyond 14, and on
// the Sound Blaster when it has 4 or 8 channels; the Sound Blaster names the card for the rest.
TEST(PlayFormats, EveryTagAndTheOldFormatPlayOnTheCardsThatTakeThem) {
  for (const FormatCase& c : family()) {
    SCOPED_TRACE(c.tag.empty() ? "15 samples" : c.tag);
    ModuleWriter w = c.tag.empty() ? ModuleWriter::soundtracker()
                                   : ModuleWriter(c.tag.c_str(), c.channels);
    TempModule file(quick_song(w));
    for (const char* card : {"gus", "sbpro"}) {
      SCOPED_TRACE(card);
      const std::string wav = file.dir() + "/out.wav";
      Outcome o = run_play(file.dir(), path_of(file) + " --card " + card + " --wav " + wav);
      const bool gus = std::string(card) == "gus";
      if (!gus && c.channels != 4 && c.channels != 8) {
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(line_count(o.err), 1) << o.err;
        EXPECT_NE(o.err.find("--card gus"), std::string::npos) << o.err;
        continue;
      }
      ASSERT_EQ(o.status, 0) << o.err;
      Wav played = read_wav(wav);
      if (gus) {
        EXPECT_EQ(played.rate, 617400u / static_cast<uint32_t>(std::max(14, c.channels)));
      }
      EXPECT_NEAR(played.seconds(), gus ? kGusPassSeconds : kSbPassSeconds, 0.005);
      EXPECT_GT(loud_frames(played), played.samples.size() / 2 * 9 / 10);
    }
  }
}

// Sixteen channels of 17 patterns, every column different: more than the 256 tracks either
// player keeps, which the refusal says rather than call the file damaged.
TEST(PlayFormats, AModuleOfMoreColumnsThanTracksSaysSo) {
  ModuleWriter w("16CH", 16);
  w.song_length = 17;
  for (int p = 0; p < 17; ++p) {
    w.orders[p] = static_cast<uint8_t>(p);
    for (int k = 0; k < 16; ++k) {
      w.cell(p, 0, k) = {428, 1, 0xC, static_cast<uint8_t>(p)};
      w.cell(p, 1 + k, k) = {0, 0, 0xC, 1};  // no two columns alike
    }
  }
  TempModule file(w);
  Outcome o = run_play(file.dir(), path_of(file) + " --wav " + file.dir() + "/x.wav");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("has 272 distinct channel columns"), std::string::npos) << o.err;
}

// Files of other trackers: the header of each as its tracker writes it, as far as the
// signature goes, and room for a MOD's header behind it.
TEST(PlayFormats, OtherFormatsAreRefusedByName) {
  struct Case {
    const char* name;
    size_t offset;
    std::string signature;
  } cases[] = {{"XM", 0, "Extended Module: "},
               {"S3M", 44, "SCRM"},
               {"IT", 0, "IMPM"},
               {"MTM", 0, "MTM"},
               {"669", 0, "if"},
               {"669", 0, "JN"},
               {"MED", 0, "MMD0"},
               {"MED", 0, "MMD3"},
               {"OKT", 0, "OKTASONG"},
               {"STM", 20, "!Scream!"},
               {"FAR", 0, "FAR\xFE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    std::vector<uint8_t> bytes(4000, 0x55);  // no order entry below 128, no tag
    std::copy(c.signature.begin(), c.signature.end(), bytes.begin() + c.offset);
    TempModule file(bytes, "SONG.BIN");
    for (const char* card : {"gus", "sbpro"}) {
      Outcome o = run_play(file.dir(),
                           path_of(file) + " --card " + card + " --wav " + file.dir() + "/x.wav");
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(line_count(o.err), 1) << o.err;
      EXPECT_NE(o.err.find(std::string("the ") + c.name + " ("), std::string::npos) << o.err;
    }
  }
}

// A file whose header would be a 15-sample one but for one field is no module: the format is
// known only by a header that makes sense.
TEST(PlayFormats, TheOldFormatNeedsASaneHeader) {
  const std::vector<uint8_t> good = quick_song(ModuleWriter::soundtracker()).bytes();
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {{"a volume above 64", 20 + 25, 65},        {"a finetune above 15", 20 + 24, 16},
               {"a song of no positions", 470, 0},        {"a song of 129 positions", 470, 129},
               {"an order entry of 128", 472 + 127, 128}, {"a pattern past the file", 472 + 5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    TempModule file(bad);
    Outcome o = run_play(file.dir(), path_of(file) + " --wav " + file.dir() + "/x.wav");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("nor a 15-sample Soundtracker header"), std::string::npos) << o.err;
  }
}

// --- channels ---

constexpr int kCycleBytes = 32;
// Four tones far from each other and from each other's harmonics.
constexpr uint16_t kPeriods[4] = {428, 360, 302, 254};

double tone_hz(uint16_t period) { return 3579545.0 / period / kCycleBytes; }

// Channel k plays a looped sine at kPeriods[k] for the whole song.
ModuleWriter four_tones() {
  ModuleWriter w;
  SampleSpec s{.words = 16 * kCycleBytes,
               .volume = 64,
               .loop_start_words = 0,
               .loop_length_words = 16 * kCycleBytes};
  for (int i = 0; i < 32 * kCycleBytes; ++i) {
    const double phase = 2 * std::numbers::pi * (i + 0.5) / kCycleBytes;
    s.data.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(60 * std::sin(phase)))));
  }
  w.sample(1) = s;
  for (int k = 0; k < 4; ++k) w.cell(0, 0, k) = {kPeriods[k], 1};
  return w;
}

// The power of both sides summed at `hz` after the start (Goertzel, through a Hann window, so
// the other tones 50 Hz and more away leak nothing).
double goertzel(const Wav& w, double hz) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / w.rate);
  double s1 = 0, s2 = 0;
  const size_t frames = w.samples.size() / 2, first = frames / 4;
  for (size_t i = first; i < frames; ++i) {
    const double x = static_cast<double>(i - first) / static_cast<double>(frames - first);
    const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * x);
    const double s = hann * (w.samples[2 * i] + w.samples[2 * i + 1]) + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The tone's power: the peak within a few hertz of it, where each card's steps put it.
double power_at(const Wav& w, double hz) {
  double peak = 0;
  for (double f = hz - 3; f <= hz + 3; f += 0.25) peak = std::max(peak, goertzel(w, f));
  return peak;
}

// 32 voices update each less often: the chip plays at 19,293 Hz, and the note stays in tune.
TEST(PlayFormats, ThirtyTwoChannelsPlayOnTheGusCardAtItsRateForThirtyTwoVoicesInTune) {
  TempModule file(quick_song(ModuleWriter("32CH", 32)));
  const std::string wav = file.dir() + "/out.wav";
  ASSERT_EQ(run_play(file.dir(), path_of(file) + " --wav " + wav).status, 0);
  const Wav played = read_wav(wav);
  EXPECT_EQ(played.rate, 19293u);
  const double in_tune = tone_hz(428);  // the square wave's cycle is 32 bytes too
  EXPECT_GT(power_at(played, in_tune), 100 * power_at(played, in_tune * 14 / 32));
}

TEST(PlayChannels, SoloAndMuteLeaveExactlyTheChannelsHeard) {
  TempModule file(four_tones());
  struct Case {
    const char* option;
    bool heard[4];
  } cases[] = {{"", {true, true, true, true}},
               {"--solo 2", {false, true, false, false}},
               {"--mute 1,3", {false, true, false, true}},
               {"--mute 1-3", {false, false, false, true}},
               {"--solo 1-2 --mute 2", {true, false, false, false}}};
  for (const char* card : {"gus", "sbpro"}) {
    double full[4] = {};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(card) + " " + c.option);
      const std::string wav = file.dir() + "/out.wav";
      Outcome o = run_play(file.dir(), path_of(file) + " --card " + card + " --seconds 1 " +
                                           c.option + " --wav " + wav);
      ASSERT_EQ(o.status, 0) << o.err;
      const Wav played = read_wav(wav);
      for (int k = 0; k < 4; ++k) {
        const double p = power_at(played, tone_hz(kPeriods[k]));
        if (*c.option == '\0') full[k] = p;
        if (c.heard[k]) {
          EXPECT_GT(p, full[k] / 2) << "channel " << k + 1;
        } else {
          EXPECT_LT(p, full[k] / 10000) << "channel " << k + 1;
        }
      }
    }
  }
}

// --- info ---

uint32_t word_at(const std::vector<uint8_t>& b, size_t at) { return b[at] << 8 | b[at + 1]; }

TEST(PlayInfo, ListsARealModulesSamplesAsTheFileHasThem) {
  const auto modules = installed_modules();
  if (modules.empty()) GTEST_SKIP() << "no tecnoballz-data modules installed";
  const std::string path = modules.front().string();
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(formats::kModuleHeaderBytes);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  TempModule outputs(std::vector<uint8_t>(1), "SPARE");  // a folder of its own for stdout
  Outcome o = run_play(outputs.dir(), path + " --info");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\"M.K.\", 4 channels"), std::string::npos) << o.out;
  std::istringstream lines(o.out);
  std::string line;
  while (std::getline(lines, line) && line.find("  #  name") != 0) {
  }
  for (int s = 0; s < formats::kModuleSamples; ++s) {
    ASSERT_TRUE(std::getline(lines, line)) << "sample " << s + 1;
    const size_t h = formats::kSampleHeadersOffset + s * formats::kSampleHeaderBytes;
    std::string name(head.begin() + h, head.begin() + h + formats::kSampleNameBytes);
    name = name.substr(0, name.find('\0'));
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_EQ(std::stoi(line.substr(0, 3)), s + 1);
    EXPECT_EQ(line.substr(5, name.size()), name) << line;
    std::istringstream numbers(line.substr(5 + 22));
    uint32_t length = 0, loop_start = 0, loop_length = 0, volume = 0;
    numbers >> length >> loop_start >> loop_length >> volume;
    EXPECT_EQ(length, 2 * word_at(head, h + formats::kSampleLengthField)) << line;
    EXPECT_EQ(loop_start, 2 * word_at(head, h + formats::kSampleLoopStartField)) << line;
    EXPECT_EQ(loop_length, 2 * word_at(head, h + formats::kSampleLoopLengthField)) << line;
    EXPECT_EQ(volume, head[h + formats::kSampleVolumeField]) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << "more than 31 samples: " << line;
}

// --- seek ---

// Five positions of a pattern with a note on every row, at the start's speed and tempo: 38.4 s.
ModuleWriter long_song() {
  ModuleWriter w;
  w.sample(1) = square_sample();
  for (int row = 0; row < formats::kPatternRows; ++row) {
    w.cell(0, row, row % 4) = {static_cast<uint16_t>(428 - 2 * row), 1};
  }
  w.song_length = 5;
  return w;
}

// The trace's lines of tick `tick`, without the others.
std::string lines_of_tick(const std::string& trace, uint64_t tick) {
  std::istringstream in(trace);
  std::string line, found;
  while (std::getline(in, line)) {
    if (line.rfind(std::to_string(tick) + "\t", 0) == 0) found += line + "\n";
  }
  return found;
}

TEST(PlaySeek, StartsThirtySecondsInAtTheTickTheTraceShowsThere) {
  TempModule file(long_song());
  const std::string song = path_of(file);
  for (const char* card : {"gus", "sbpro"}) {
    SCOPED_TRACE(card);
    const std::string args = song + " --card " + std::string(card);
    Outcome whole = run_play(file.dir(), args + " --trace --wav " + file.dir() + "/whole.wav");
    Outcome sought = run_play(file.dir(),
                              args + " --seek 30 --trace --wav " + file.dir() + "/sought.wav");
    ASSERT_EQ(sought.status, 0) << sought.err;
    std::istringstream in(sought.out);
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    const uint64_t tick = std::stoull(first);
    // The first tick heard is the first at or after 30 s: 50 ticks a second on the GF1, from
    // the 21st interrupt; 51.2 on the Sound Blaster, after the three it plays at its start.
    const double at = std::string(card) == "gus" ? (21 + static_cast<double>(tick) * 20.48) / 1024
                                                 : (static_cast<double>(tick) - 3) * 20 / 1024;
    EXPECT_GE(at, 30);
    EXPECT_LT(at, 30 + 0.021);
    EXPECT_EQ(lines_of_tick(sought.out, tick), lines_of_tick(whole.out, tick));
    const double heard = read_wav(file.dir() + "/whole.wav").seconds() -
                         read_wav(file.dir() + "/sought.wav").seconds();
    EXPECT_NEAR(heard, 30, 0.01);
  }
  Outcome past = run_play(file.dir(), song + " --seek 40 --wav " + file.dir() + "/x.wav");
  EXPECT_EQ(past.status, 1);
  EXPECT_NE(past.err.find("past the end of the pass (38.4 s)"), std::string::npos) << past.err;
}

// --- gain ---

TEST(PlayGain, ScalesTheSamplesAndCountsTheClippedOnes) {
  TempModule file(four_tones());
  const std::string song = path_of(file) + " --seconds 1 --wav ";
  ASSERT_EQ(run_play(file.dir(), song + file.dir() + "/plain.wav").status, 0);
  Outcome soft = run_play(file.dir(), song + file.dir() + "/soft.wav --gain -6.0206");
  Outcome loud = run_play(file.dir(), song + file.dir() + "/loud.wav --gain 12");
  ASSERT_EQ(soft.status, 0);
  ASSERT_EQ(loud.status, 0);
  EXPECT_TRUE(soft.err.empty()) << soft.err;
  const Wav plain = read_wav(file.dir() + "/plain.wav");
  const Wav halved = read_wav(file.dir() + "/soft.wav");
  const Wav raised = read_wav(file.dir() + "/loud.wav");
  ASSERT_EQ(halved.samples.size(), plain.samples.size());
  size_t clipped = 0;
  for (size_t i = 0; i < plain.samples.size(); ++i) {
    EXPECT_NEAR(halved.samples[i], plain.samples[i] / 2.0, 0.51) << i;
    ASSERT_LT(std::abs(plain.samples[i]), 32767);
    clipped += raised.samples[i] == 32767 || raised.samples[i] == -32768;
  }
  ASSERT_GT(clipped, 0u);
  EXPECT_EQ(line_count(loud.err), 1);
  EXPECT_NE(loud.err.find("--gain +12 dB clipped " + std::to_string(clipped) + " samples"),
            std::string::npos)
      << loud.err;
}

TEST(PlayChannels, OptionMistakesStateTheRule) {
  TempModule file(four_tones());
  for (const char* bad : {"--mute 0", "--mute 33", "--solo 3-2", "--mute 1,,2", "--seek -1",
                          "--gain 12.5", "--gain -25", "--info --wav x.wav"}) {
    Outcome o = run_play(file.dir(), path_of(file) + " " + std::string(bad));
    EXPECT_EQ(o.status, 2) << bad;
    EXPECT_EQ(line_count(o.err), 1) << bad << ": " << o.err;
  }
}

// On a terminal: the up and down arrows go 10 s on and back, and 1 to 0 mute and unmute
// channels, as the status line shows.
TEST(PlayKeys, ArrowsSeekTenSecondsAndDigitsToggleChannels) {
  TempModule file(long_song());
  const std::string up = "\x1b[A", down = "\x1b[B";
  test_support::TerminalOutcome o = test_support::type_on_terminal(
      {test_support::kPlayCommand,
       {path_of(file)},
       {{"SDL_AUDIODRIVER", "dummy"}, {"TERM", "xterm"}},
       file.dir()},
      {{"row 01", up + up},
       {"0:20.", "1"},
       {"muted 1", "3"},
       {"muted 1,3", "1"},
       {"muted 3", down},
       {"0:1", "q"}},
      std::chrono::seconds(60));
  EXPECT_TRUE(o.all_typed) << o.out;
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_TRUE(o.line_mode_after);
}

}  // namespace
}  // namespace plovika::test
