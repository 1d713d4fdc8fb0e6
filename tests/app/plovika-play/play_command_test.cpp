// plovika-play as a user runs it: its help, its one-line errors and exit statuses, and the WAV
// and trace it writes for a module built in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "formats/module_layout.h"
#include "tests/sb/sb_rig.h"
#include "tests/support/output_check.h"
#include "tests/support/play_command.h"
#include "tests/support/process.h"

namespace plovika {
namespace {

using test_support::kPlayCommand;
using test_support::line_count;
using test_support::Outcome;
using test_support::read_wav;
using test_support::run_play;
using test_support::slurp;
using test_support::Wav;

using sbtest::quick_song;

TEST(PlayCommand, HelpNamesEveryOption) {
  test::TempModule file(quick_song());
  Outcome o = run_play(file.dir(), "--help");
  EXPECT_EQ(o.status, 0);
  for (const char* option : {"--card", "gus", "sbpro", "--rate", "--volume", "--wav", "--seconds",
                             "--trace", "exit status"}) {
    EXPECT_NE(o.out.find(option), std::string::npos) << option;
  }
}

TEST(PlayCommand, FilesItCannotPlayGetOneLineAndStatus1) {
  std::vector<uint8_t> six = quick_song().bytes();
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
      {cut_file.dir() + "/CUT.MOD", "ends inside its pattern data"},
      {tiny.dir() + "/TINY.MOD", "too short"},
  };
  for (const Case& c : cases) {
    Outcome o = run_play(six_file.dir(),
                         c.path + " --card sbpro --wav " + six_file.dir() + "/x.wav");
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
  for (const std::string& args :
       {std::string(""), "--bogus " + song, song + " --card pas", song + " --card gus --rate 22000",
        song + " --rate 50000", song + " --volume 256", song + " --seconds -1", song + " --rate"}) {
    Outcome o = run_play(file.dir(), args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(line_count(o.err), 1) << args << ": " << o.err;
  }
}

// --option=value is --option value, the short forms that users of other players type are
// the long ones, and -- ends the options, so that a file may be named like one.
TEST(PlayCommand, OptionsTakeValuesEitherWayAndShortForms) {
  test::TempModule file(quick_song(), "-DASH.MOD");
  auto run = [&](std::vector<std::string> args) {
    return test_support::run_process(kPlayCommand, args, {}, file.dir(), file.dir());
  };
  const std::string wav = file.dir() + "/out.wav";
  ASSERT_EQ(run({"--card", "sb", "--wav", wav, "--", "-DASH.MOD"}).status, 0);
  const std::string reference = slurp(wav);
  ASSERT_GT(reference.size(), 44u);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--card=sb", "--wav=" + wav, "--", "-DASH.MOD"},
        {"-q", "--card", "sb", "-o", wav, "--", "-DASH.MOD"}}) {
    std::filesystem::remove(wav);
    Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << args[0] << ": " << o.err;
    EXPECT_EQ(slurp(wav), reference) << args[0];
  }
  EXPECT_EQ(run({"-h"}).out, run({"--help"}).out);
  EXPECT_EQ(run({"-V"}).out, run({"--version"}).out);
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } mistakes[] = {
      {{"--loop=yes", "--", "-DASH.MOD"}, "--loop takes no value, not \"yes\""},
      {{"--wav=", "--", "-DASH.MOD"}, "--wav= needs a value"},
      {{"-o"}, "-o needs a value"},
      {{"-DASH.MOD"}, "unknown option -DASH.MOD"},
      {{"--repeat", "-o", wav, "--", "-DASH.MOD"}, "--repeat plays the list again and again"},
  };
  for (const Case& c : mistakes) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.args[0];
    EXPECT_EQ(line_count(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
  }
}

// A refused value is answered with the rule it breaks, the card's real top rate included: the
// card plays only some rates, and the nearest to the highest rate asked for may lie below it.
TEST(PlayCommand, RefusalsStateTheRule) {
  test::TempModule file(quick_song());
  std::string song = file.dir() + "/" + file.name();
  struct Case {
    std::string args;
    const char* rule;
  } cases[] = {
      {song + " --card sbpro --rate 100000",
       "from 4000 to 27903 for this card (which then plays at most 27777"},
      {song + " --card sbpro --rate 27904", "27903"},
      {song + " --card sb --rate 27000",
       "from 4000 to 26265 for this card (which then plays "
       "at most 25641"},
      {song + " --card sbpro --rate 22000.5", "whole number"},
      {song + " --seconds 1e9", "at most 86400"},
  };
  for (const Case& c : cases) {
    Outcome o = run_play(file.dir(), c.args);
    EXPECT_EQ(o.status, 2) << c.args;
    EXPECT_NE(o.err.find(c.rule), std::string::npos) << o.err;
  }
}

// A file cut inside its sample data still loads; the player says so once and plays.
TEST(PlayCommand, AModuleCutInItsSampleDataPlaysWithAWarning) {
  std::vector<uint8_t> cut = quick_song().bytes();
  const size_t whole = cut.size();
  cut.resize(formats::kModuleHeaderBytes + formats::pattern_bytes(4) + 10);
  ASSERT_LT(cut.size(), whole);
  test::TempModule file(cut, "CUT.MOD");
  Outcome o = run_play(file.dir(),
                       file.dir() + "/CUT.MOD --card sbpro --wav " + file.dir() + "/out.wav");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(line_count(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("warning: ends inside its sample data (" + std::to_string(cut.size()) +
                       " of " + std::to_string(whole) + " bytes)"),
            std::string::npos)
      << o.err;
  EXPECT_GT(read_wav(file.dir() + "/out.wav").seconds(), 1.0);

  test::TempModule intact(quick_song());
  Outcome quiet = run_play(intact.dir(),
                           intact.dir() + "/" + intact.name() + " --card sbpro --wav /dev/null");
  EXPECT_EQ(quiet.err, "");
}

// At the default rate, the rate the card plays for 22,000 Hz, which --help names.
TEST(PlayCommand, RendersTheFirstPassToWav) {
  test::TempModule file(quick_song());
  std::string song = file.dir() + "/" + file.name();
  const std::string help = run_play(file.dir(), "--help").out;
  struct Case {
    const char* card;
    uint32_t rate;
    const char* in_help;
  } cases[] = {{"sbpro", 22727, "22,727 Hz (sbpro)"}, {"sb", 22222, "22,222 Hz (sb)"}};
  for (const Case& c : cases) {
    EXPECT_NE(help.find(c.in_help), std::string::npos) << help;
    std::string wav = file.dir() + "/out.wav";
    Outcome o = run_play(file.dir(), song + " --card " + c.card + " --wav " + wav);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.out.empty());
    Wav w = read_wav(wav);
    EXPECT_EQ(w.rate, c.rate);
    EXPECT_EQ(w.channels, 2);
    // 64 rows of one tick, the five ticks before the first row, and the lead still in the ring.
    double pass = (64 + 5) * 20 / 1024.0;
    EXPECT_NEAR(w.seconds(), pass, 0.1) << c.card;
    size_t loud = 0;  // channel 0 is on the left on both cards
    for (size_t i = 0; i < w.samples.size(); i += 2) loud += w.samples[i] != 0;
    EXPECT_GT(loud, w.samples.size() / 2 * 8 / 10) << c.card;
  }
}

// The window's libraries (SDL and the fifty-odd it brings) cost every run milliseconds and
// megabytes: renders and traces never load them, real-time play does. The loader says what it
// loads when LD_DEBUG asks it to.
TEST(PlayCommand, OnlyRealTimePlayLoadsTheWindowLibraries) {
  test::TempModule file(quick_song());
  const std::string song = file.dir() + "/" + file.name();
  const std::string log = file.dir() + "/loader.txt";
  auto loads_sdl = [&](const std::string& args) {
    const std::string cmd = "env -u PLOVIKA_HOST SDL_AUDIODRIVER=dummy LD_DEBUG=libs " +
                            kPlayCommand + " " + song + " --card sbpro --seconds 0.1 " + args +
                            " >/dev/null 2>" + log;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << args << "\n" << slurp(log);
    return slurp(log).find("libSDL2") != std::string::npos;
  };
  EXPECT_FALSE(loads_sdl("--wav " + file.dir() + "/out.wav"));
  EXPECT_FALSE(loads_sdl("--trace --wav /dev/null"));
  EXPECT_TRUE(loads_sdl(""));  // played to the (dummy) sound device
}

TEST(PlayCommand, SecondsAndTrace) {
  test::TempModule file(quick_song());
  std::string song = file.dir() + "/" + file.name();
  std::string wav = file.dir() + "/out.wav";
  Outcome o = run_play(file.dir(), song + " --card sbpro --seconds 0.5 --trace --wav " + wav);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NEAR(read_wav(wav).seconds(), 0.5, 0.01);
  ASSERT_GT(line_count(o.out), 1);
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
            "tick\torder\trow\ttick_in_row\tchannel\tperiod\thz\tvolume\tsample\tplaying");
  // Four lines per tick, 51.2 ticks per second, three of them played ahead in the pre-roll.
  int ticks = (line_count(o.out) - 1) / 4;
  EXPECT_NEAR(ticks, 0.5 * 51.2 + 3, 2);

  Outcome silent = run_play(file.dir(), song + " --card none --wav " + wav);
  ASSERT_EQ(silent.status, 0) << silent.err;
  Wav w = read_wav(wav);
  EXPECT_NEAR(w.seconds(), (64 + 5) * 20 / 1024.0, 0.05);
  for (int16_t s : w.samples) ASSERT_EQ(s, 0);
}

// A real module with E61 on rows 1 and 3 of one channel: the two share the channel's loop
// counter and the song never gets past row 3. It ends after its first round, with a line.
TEST(PlayCommand, ASongThatLoopsForEverEndsAfterOneRound) {
  const std::string real = "/usr/share/games/tecnoballz/musics/area1-game.mod";
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(real, std::ios::binary);
    if (!in) GTEST_SKIP() << "no " << real;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t pattern = formats::kModuleHeaderBytes +
                         bytes[formats::kOrderTableOffset] * formats::pattern_bytes(4);
  for (int row : {1, 3}) {
    uint8_t* cell = &bytes[pattern + row * formats::pattern_bytes(4) / formats::kPatternRows];
    ASSERT_EQ(cell[2] & 0x0F, 0) << "row " << row << " of channel 0 has an effect already";
    cell[2] |= 0x0E;
    cell[3] = 0x61;
  }
  test::TempModule file(bytes, "ENDLESS.MOD");
  const std::string wav = file.dir() + "/out.wav";
  Outcome o = run_play(file.dir(), file.dir() + "/ENDLESS.MOD --card sbpro --wav " + wav);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(line_count(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("the song loops for ever"), std::string::npos) << o.err;
  // Rows 0 1 0 1 2 3 at the module's speed 6, and what the card still held.
  EXPECT_LT(read_wav(wav).seconds(), 1.0);
  EXPECT_EQ(test_support::wav_problem(wav), "");
}

// A first pass of five and a half hours: 128 positions at the slowest speed and tempo (rows of
// 31 ticks of 78 ms, 155 s a position), whose state first comes back at their end, long after
// any limit. Position 46 on play a tone, from 1 h 59 min: mixing hours of it would be slow
// under the sanitizers.
test::ModuleWriter five_hour_song() {
  test::ModuleWriter w;
  w.song_length = formats::kOrderEntries;
  for (int p = 46; p < formats::kOrderEntries; ++p) w.orders[p] = 1;
  w.sample(1) = test::square_sample();
  w.cell(1, 0, 0) = {428, 1};
  for (int pattern : {0, 1}) {
    w.cell(pattern, 0, 1) = {0, 0, 0xF, 0x1F};
    w.cell(pattern, 0, 2) = {0, 0, 0xF, 0x20};
  }
  return w;
}

// Two hours of music stop a pass that has not ended, with a warning; --seconds sets another
// limit, below or above, and needs none. The WAV of the whole play is whole, and on the card the
// song was still playing in its last second. Without a card the song runs alone on the clock,
// under the same limits, and hours past two cost little there.
TEST(PlayCommand, APassLongerThanTheTwoHourLimitStopsThereWithAWarning) {
  const test::TempModule file(five_hour_song());
  const std::string song = file.dir() + "/" + file.name(), wav = file.dir() + "/long.wav";
  constexpr uint32_t kRate = 4000;  // the lowest: what the card plays too
  struct Case {
    const char* card;
    const char* seconds;
    uint32_t played;
    bool warned, tone;  // the tone in the last second
  } cases[] = {{"sbpro", "", 7200, true, true},
               {"sbpro", "--seconds 90", 90, false, false},
               {"none", "", 7200, true, false},
               {"none", "--seconds 7300", 7300, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " " + c.seconds);
    Outcome o = run_play(file.dir(), song + " --card " + c.card + " --rate " +
                                         std::to_string(kRate) + " " + c.seconds + " --wav " + wav);
    EXPECT_EQ(o.status, 0) << o.err;
    if (c.warned) {
      EXPECT_EQ(line_count(o.err), 1) << o.err;
      EXPECT_NE(o.err.find("warning: the first pass did not end within 2 hours"), std::string::npos)
          << o.err;
      EXPECT_NE(o.err.find("--seconds"), std::string::npos) << o.err;
    } else {
      EXPECT_EQ(o.err, "");
    }
    ASSERT_EQ(test_support::wav_problem(wav), "");
    EXPECT_TRUE(test_support::leftovers(file.dir()).empty());
    const test_support::WavEnd end = test_support::read_wav_end(wav, kRate);
    EXPECT_EQ(end.rate, kRate);
    EXPECT_EQ(end.data_bytes, c.played * kRate * 4) << "exactly the limit, in 16-bit stereo";
    size_t loud = 0;  // the tone is on the left
    for (size_t i = 0; i < end.last.size(); i += 2) loud += end.last[i] != 0;
    EXPECT_EQ(loud > kRate * 9 / 10, c.tone) << loud;
    EXPECT_TRUE(test_support::decodes_to_its_end(wav));
  }
}

// The player's input is never its output, and only a regular file is a module: a named pipe
// would keep it waiting for ever.
TEST(PlayCommand, RefusesItsInputAsOutputAndFilesThatAreNoModules) {
  test::TempModule file(quick_song());
  const std::string song = file.dir() + "/" + file.name();
  const std::string link = file.dir() + "/LINK.MOD";
  const std::string fifo = file.dir() + "/FIFO.MOD";
  ASSERT_EQ(symlink(song.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<uint8_t> before = quick_song().bytes();
  struct Case {
    std::string args;
    const char* reason;
  } cases[] = {
      {song + " --wav " + song, "is the module itself"},
      {song + " --wav " + link, "is the module itself"},
      {fifo + " --wav " + file.dir() + "/out.wav", "not a regular file"},
  };
  for (const Case& c : cases) {
    Outcome o = run_play(file.dir(), c.args);
    EXPECT_EQ(o.status, 1) << c.args;
    EXPECT_EQ(line_count(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
  }
  const std::string after = slurp(song);
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), before);
  EXPECT_FALSE(std::filesystem::exists(file.dir() + "/out.wav"));
  EXPECT_EQ(test_support::leftovers(file.dir()), std::vector<std::string>{});
}

// Standard input, output or error closed, or standard output full, for each way the player
// writes: the WAV file is whole and holds no trace, the trace is whole where it can be written,
// and standard output that cannot be is named in one line with status 1.
TEST(PlayCommand, ClosedOrFullStandardStreamsLeaveWholeFiles) {
  test::TempModule file(quick_song());
  const std::vector<std::string> song = {file.dir() + "/" + file.name(), "--card", "sb", "--rate",
                                         "8000"};
  const std::string wav = file.dir() + "/out.wav";
  struct Way {
    std::vector<std::string> args;
    const char* output_failure;  // the line's start when standard output cannot be written
  } ways[] = {
      {{"--wav", wav}, nullptr},
      {{"--trace", "--wav", wav}, "cannot write to standard output: "},
      {{"--trace"}, "cannot write to standard output: "},
      {{"--wav", "-"}, "cannot write the WAV to standard output: "},
  };
  auto run = [&](const Way& way, const std::function<void()>& in_child) {
    std::vector<std::string> args = song;
    args.insert(args.end(), way.args.begin(), way.args.end());
    std::filesystem::remove(wav);
    return test_support::run_process(kPlayCommand, args, {}, file.dir(), file.dir(), in_child);
  };
  for (const Way& way : ways) {
    const bool to_file = way.args.back() == wav;
    const Outcome usual = run(way, {});
    ASSERT_EQ(usual.status, 0) << usual.err;
    const std::string usual_wav = to_file ? slurp(wav) : "";
    for (const auto& streams : test_support::kStandardStreams) {
      std::string what = streams.name;
      for (const std::string& arg : way.args) what += " " + arg;
      const Outcome o = run(way, streams.in_child());
      const bool fails = way.output_failure && streams.output_error;
      EXPECT_EQ(o.status, fails ? 1 : 0) << what << ": " << o.err;
      if (streams.error_open()) {
        const std::string line = fails ? "plovika-play: " + std::string(way.output_failure) +
                                             streams.output_error + "\n"
                                       : "";
        EXPECT_EQ(o.err, line) << what;
      }
      if (!streams.output_error) {
        EXPECT_EQ(o.out, usual.out) << what;
      }
      if (!to_file) continue;
      EXPECT_EQ(test_support::wav_problem(wav), "") << what;
      EXPECT_TRUE(slurp(wav) == usual_wav) << what;  // nothing but the music
    }
  }
}

// A device that is always full, as the WAV file or as the help's standard output: the one
// line names it and the reason, and the status is 1.
TEST(PlayCommand, AFullOutputIsNamedWithTheReason) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  test::TempModule file(quick_song());
  Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --wav /dev/full");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "plovika-play: cannot write /dev/full: No space left on device\n");
  for (const char* text : {"--help", "--version"}) {
    o = test_support::run_process(kPlayCommand, {text}, {}, file.dir(), file.dir(),
                                  test_support::output_on_full_device);
    EXPECT_EQ(o.status, 1) << text;
    EXPECT_EQ(o.err, "plovika-play: cannot write to standard output: No space left on device\n");
  }
}

// Ten positions of 64 rows at speed 31 and 32 beats a minute: nearly half an hour of music,
// long enough to be stopped at a chosen moment.
test::ModuleWriter long_song() {
  test::ModuleWriter w = quick_song();
  w.cell(0, 0, 0) = {428, 1, 0xF, 0x1F};
  w.cell(0, 0, 1) = {0, 0, 0xF, 0x20};
  w.song_length = 10;
  return w;
}

// Rendering, stopped as the file is made and deep in the music: the WAV holds what was
// played, under its own name and whole, and the exit status is the shell's for the signal.
TEST(PlayCommand, StopSignalsLeaveAWholeWav) {
  test::TempModule file(long_song());
  const std::string wav = file.dir() + "/out.wav";
  struct Moment {
    const char* name;
    uintmax_t size;  // of the temporary file, plus one
  } moments[] = {{"as the file is made", 1}, {"deep in the music", 4'000'000}};
  for (const Moment& moment : moments) {
    for (const auto& signal : test_support::kStopSignals) {
      const std::string what = std::string(moment.name) + ", signal " +
                               std::to_string(signal.number);
      std::filesystem::remove(wav);
      auto started = test_support::start_process(
          kPlayCommand,
          {file.dir() + "/" + file.name(), "--card", "sb", "--rate", "8000", "--wav", wav}, {},
          file.dir(), file.dir());
      ASSERT_TRUE(test_support::wait_until(started, [&] {
        return test_support::temporary_size(file.dir(), "out.wav") >= moment.size;
      })) << what;
      kill(started.pid, signal.number);
      test_support::Outcome o = test_support::finish_process(started);
      EXPECT_EQ(o.status, signal.status) << what << ": " << o.err;
      EXPECT_EQ(test_support::wav_problem(wav), "") << what;
      EXPECT_TRUE(test_support::decodes_to_its_end(wav)) << what;
      EXPECT_EQ(test_support::leftovers(file.dir()), std::vector<std::string>{}) << what;
    }
  }
}

// A reader of the trace that goes away (`| head`) ends the play as a stop signal does: the WAV
// holds what was played, whole, under its own name.
TEST(PlayCommand, AReaderThatGoesAwayEndsThePlayWithAWholeWav) {
  test::TempModule file(long_song());
  const std::string wav = file.dir() + "/out.wav";
  const Outcome o = test_support::run_process(
      kPlayCommand, {file.dir() + "/" + file.name(), "--card", "sb", "--trace", "--wav", wav}, {},
      file.dir(), file.dir(), test_support::output_without_reader);
  EXPECT_EQ(o.status, 141) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(test_support::wav_problem(wav), "");
  EXPECT_EQ(test_support::leftovers(file.dir()), std::vector<std::string>{});
}

// A stop signal ignored when the player starts (nohup, a background job of a script) stays
// ignored: the render goes on to its end and the WAV holds all of it.
TEST(PlayCommand, IgnoredStopSignalsStayIgnored) {
  test::TempModule file(long_song());
  const std::string wav = file.dir() + "/out.wav";
  for (const auto& signal : test_support::kStopSignals) {
    std::filesystem::remove(wav);
    auto started = test_support::start_process(kPlayCommand,
                                               {file.dir() + "/" + file.name(), "--card", "sb",
                                                "--rate", "8000", "--seconds", "600", "--wav", wav},
                                               {}, file.dir(), file.dir(),
                                               test_support::ignoring(signal.number));
    ASSERT_TRUE(test_support::wait_until(started, [&] {
      return test_support::temporary_size(file.dir(), "out.wav") > 0;
    })) << signal.number;
    kill(started.pid, signal.number);
    test_support::Outcome o = test_support::finish_process(started);
    EXPECT_EQ(o.status, 0) << signal.number << ": " << o.err;
    EXPECT_EQ(test_support::wav_problem(wav), "") << signal.number;
    const test_support::WavEnd end = test_support::read_wav_end(wav, 1);
    EXPECT_NEAR(end.data_bytes / 4.0 / end.rate, 600, 0.1) << signal.number;
  }
}

// Real-time play, on the window host's sound without a window: a stop signal once the song
// plays (minutes of it, so it is still playing) ends it with the shell's status.
TEST(PlayCommand, StopSignalsEndRealTimePlay) {
  test::TempModule file(long_song());
  for (const auto& signal : test_support::kStopSignals) {
    auto started = test_support::start_process(kPlayCommand, {file.dir() + "/" + file.name()},
                                               {{"SDL_AUDIODRIVER", "dummy"}}, file.dir(),
                                               file.dir());
    // Its handlers first (a loaded machine may take longer than the wait below to start it),
    // then a moment for the song to be playing.
    const auto playing = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    ASSERT_TRUE(test_support::wait_until(started, [&] {
      return test_support::catches_signal(started.pid, signal.number) &&
             std::chrono::steady_clock::now() > playing;
    })) << slurp(started.err_path);
    kill(started.pid, signal.number);
    test_support::Outcome o = test_support::finish_process(started);
    EXPECT_EQ(o.status, signal.status) << signal.number << ": " << o.err;
  }
}

}  // namespace
}  // namespace plovika
