// plovika-play as a user runs it: its help, its one-line errors and exit statuses, and the WAV
// and trace it writes for a module built in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/module_layout.h"
#include "tests/sb/sb_rig.h"

namespace plovika {
namespace {

// Each test builds a module in a temporary directory, hands its path to run_play, and judges the
// child process only by its exit status, its captured output and the WAV left on disk. run_play
// redirects both streams into files beside the module and slurp reads them back. read_wav turns
// the WAV into samples so that length, rate and loudness can be checked. No player code is called
// directly, so a changed message, status or header layout shows up here.
const std::string kCommand = std::string(PLOVIKA_BINARY_DIR) + "/tools/play/plovika-play";

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The command goes through the shell unquoted, so dir and args must not hold spaces or shell
// characters. The empty PLOVIKA_HOST= overrides whatever value the caller's environment has. Each
// run in the same dir overwrites the previous stdout.txt and stderr.txt.
Outcome run_play(const std::string& dir, const std::string& args) {
  std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
  std::string cmd = "PLOVIKA_HOST= " + kCommand + " " + args + " >" + out + " 2>" + err;
  int raw = std::system(cmd.c_str());
  Outcome o;
  // An abnormal end gives -1, which matches none of the statuses the tests expect.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;
  double seconds() const {
    return channels ? static_cast<double>(samples.size()) / channels / rate : 0;
  }
};

Wav read_wav(const std::string& path) {
  std::string b = slurp(path);
  Wav w;
  // A missing file slurps as an empty string and also ends here, with zero channels, for which
  // seconds() returns 0 instead of dividing.
  if (b.size() < 44) return w;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    // Little-endian, so the highest byte goes in first: CE 56 00 00 becomes 0x56CE, 22222.
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + k]);
    return v;
  };
  w.channels = static_cast<uint16_t>(static_cast<uint8_t>(b[22]));
  w.rate = u32(24);
  uint32_t bytes = u32(40);
  w.samples.resize(bytes / 2);
  std::memcpy(w.samples.data(), b.data() + 44, std::min<size_t>(bytes, b.size() - 44));
  return w;
}

// One pattern at speed 1 with a tone on channel 0: the first pass is 64 ticks.
test::ModuleWriter quick_song() {
  test::ModuleWriter w;
  w.sample(1) = sbtest::square_sample();
  w.cell(0, 0, 0) = {428, 1, 0xF, 0x01};
  return w;
}

// Counts newlines, not text: a message without a final newline counts as 0 and fails the one-line
// checks.
int line_count(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TEST(PlayCommand, HelpNamesEveryOption) {
  test::TempModule file(quick_song());
  Outcome o = run_play(file.dir(), "--help");
  EXPECT_EQ(o.status, 0);
  for (const char* option : {"--card", "sbpro", "--rate", "--volume", "--wav", "--seconds",
                             "--trace", "exit status"}) {
    EXPECT_NE(o.out.find(option), std::string::npos) << option;
  }
}

TEST(PlayCommand, FilesItCannotPlayGetOneLineAndStatus1) {
  std::vector<uint8_t> six = quick_song().bytes();
  // Only the tag changes, so the rest of the module gives no other cause for refusal.
  std::copy_n("6CHN", formats::kTagBytes, six.begin() + formats::kTagOffset);
  std::vector<uint8_t> cut = quick_song().bytes();
  cut.resize(formats::kModuleHeaderBytes + 500);  // inside the pattern data
  test::TempModule six_file(six, "SIX.MOD");
  test::TempModule cut_file(cut, "CUT.MOD");
  test::TempModule tiny(std::vector<uint8_t>(100, 0), "TINY.MOD");
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {six_file.dir() + "/NOPE.MOD", "No such file"},
      {six_file.dir(), "directory"},
      {six_file.dir() + "/SIX.MOD", "6CHN"},
      {cut_file.dir() + "/CUT.MOD", "cut short"},
      {tiny.dir() + "/TINY.MOD", "too short"},
  };
  for (const Case& c : cases) {
    Outcome o = run_play(six_file.dir(), c.path + " --wav " + six_file.dir() + "/x.wav");
    EXPECT_EQ(o.status, 1) << c.path;
    EXPECT_EQ(line_count(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(c.path), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_TRUE(o.out.empty());
  }
}

TEST(PlayCommand, CommandLineMistakesGetStatus2) {
  test::TempModule file(quick_song());
  std::string song = file.dir() + "/" + file.name();
  // Apart from the empty command line, each case names a playable song, so the option alone must
  // cause status 2 rather than the 1 of an unplayable file.
  for (const std::string& args : {std::string(""), "--bogus " + song, song + " --card gus",
                                  song + " --rate 50000", song + " --volume 256",
                                  song + " --seconds -1", song + " --rate"}) {
    Outcome o = run_play(file.dir(), args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(line_count(o.err), 1) << args << ": " << o.err;
  }
}

TEST(PlayCommand, RendersTheFirstPassToWav) {
  test::TempModule file(quick_song());
  std::string song = file.dir() + "/" + file.name();
  struct Case {
    const char* card;
    uint32_t rate;
  } cases[] = {{"sbpro", 22727}, {"sb", 22222}};
  for (const Case& c : cases) {
    std::string wav = file.dir() + "/out.wav";
    Outcome o = run_play(file.dir(), song + " --card " + c.card + " --wav " + wav);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.out.empty());
    Wav w = read_wav(wav);
    // The rates follow from whole time constants: 1000000 / (256 - 234) / 2 is 22727 stereo
    // frames, and 1000000 / (256 - 211) is 22222 mono ones.
    EXPECT_EQ(w.rate, c.rate);
    EXPECT_EQ(w.channels, 2);
    // 64 rows of one tick, the five ticks before the first row, and the lead still in the ring.
    double pass = (64 + 5) * 20 / 1024.0;
    EXPECT_NEAR(w.seconds(), pass, 0.1) << c.card;
    size_t loud = 0;  // channel 0 is on the left on both cards
    for (size_t i = 0; i < w.samples.size(); i += 2) loud += w.samples[i] != 0;
    // Left samples sit at even indices, half of the total. The five ticks before the first row are
    // about 7% of the 69, so a tone that sounds throughout the rest clears the 80% bar.
    EXPECT_GT(loud, w.samples.size() / 2 * 8 / 10) << c.card;
  }
}

TEST(PlayCommand, SecondsAndTrace) {
  test::TempModule file(quick_song());
  std::string song = file.dir() + "/" + file.name();
  std::string wav = file.dir() + "/out.wav";
  Outcome o = run_play(file.dir(), song + " --seconds 0.5 --trace --wav " + wav);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NEAR(read_wav(wav).seconds(), 0.5, 0.01);
  ASSERT_GT(line_count(o.out), 1);
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
            "tick\torder\trow\ttick_in_row\tchannel\tperiod\thz\tvolume\tsample\tplaying");
  // Four lines per tick, 51.2 ticks per second, three of them played ahead in the pre-roll.
  int ticks = (line_count(o.out) - 1) / 4;
  // That is 28.6, so 27 to 30 ticks pass.
  EXPECT_NEAR(ticks, 0.5 * 51.2 + 3, 2);

  Outcome silent = run_play(file.dir(), song + " --card none --wav " + wav);
  ASSERT_EQ(silent.status, 0) << silent.err;
  Wav w = read_wav(wav);
  EXPECT_NEAR(w.seconds(), (64 + 5) * 20 / 1024.0, 0.05);
  // An empty WAV would pass this loop; the length check above rules that out.
  for (int16_t s : w.samples) ASSERT_EQ(s, 0);
}

}  // namespace
}  // namespace plovika
