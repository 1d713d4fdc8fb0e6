// plovika-play as module players are: files played in order, keys on a terminal, --loop,
// --start, --stereo, --version, the WAV on standard output, and the clear refusals when there
// is no sound device or the host setting asks for a host with no sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/module_layout.h"
#include "tests/app/plovika-play/terminal_play.h"
#include "tests/sb/sb_rig.h"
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
using test_support::TerminalOutcome;
using test_support::TypedKey;
using test_support::Wav;

using play_test::play_on_terminal;
using play_test::slow_song;
using play_test::titled;
using sbtest::quick_song;

TEST(PlayList, TwoFilesPlayInOrderOnATerminal) {
  test::TempModule first(titled(quick_song(), "FIRST SONG"), "A.MOD");
  test::TempModule second(titled(quick_song(), "SECOND SONG"), "B.MOD");
  TerminalOutcome o = play_on_terminal({first.dir() + "/A.MOD", second.dir() + "/B.MOD"}, {},
                                       first.dir());
  EXPECT_EQ(o.status, 0) << o.out;
  const size_t a = o.out.find("FIRST SONG  position 1/1");
  const size_t b = o.out.find("SECOND SONG  position 1/1");
  ASSERT_NE(a, std::string::npos) << o.out;
  ASSERT_NE(b, std::string::npos) << o.out;
  EXPECT_LT(a, b);
  EXPECT_EQ(o.out.find("FIRST SONG", b), std::string::npos) << "the first song came back";
  // The first pass's length, found before play: 64 ticks at 51.2 a second.
  EXPECT_NE(o.out.find(" / 0:01.3"), std::string::npos) << o.out;
  EXPECT_TRUE(o.line_mode_after);
}

// Space pauses and plays on, the status line saying so; q and Esc quit the whole list, the
// terminal back in its line mode; n goes on to the next file.
TEST(PlayList, KeysPauseQuitAndSkip) {
  test::TempModule first(titled(slow_song(), "FIRST SONG"), "A.MOD");
  test::TempModule second(titled(slow_song(), "SECOND SONG"), "B.MOD");
  const std::vector<std::string> both = {first.dir() + "/A.MOD", second.dir() + "/B.MOD"};
  for (const std::string quit : {"q", "\x1b"}) {
    TerminalOutcome o = play_on_terminal(
        both, {{"FIRST SONG  position", " "}, {"(paused", " "}, {"row 00", quit}}, first.dir());
    EXPECT_TRUE(o.all_typed) << o.out;
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out.find("SECOND SONG"), std::string::npos) << "quit ends the list";
    EXPECT_TRUE(o.line_mode_after);
  }
  TerminalOutcome skip = play_on_terminal(
      both, {{"FIRST SONG  position", "n"}, {"SECOND SONG  position", "q"}}, first.dir());
  EXPECT_TRUE(skip.all_typed) << skip.out;
  EXPECT_EQ(skip.status, 0);
}

// The arrows move a position on and back at once; at either end of the song they stay there.
TEST(PlayList, ArrowsSeekAPositionOnAndBack) {
  test::TempModule file(titled(slow_song(), "SLOW"), "A.MOD");
  const std::string right = "\x1b[C", left = "\x1b[D";
  TerminalOutcome o = play_on_terminal({file.dir() + "/A.MOD"},
                                       {{"position 1/3", right},
                                        {"position 2/3", right},
                                        {"position 3/3", right + right},
                                        {"position 3/3", left},
                                        {"position 2/3", left + left + left},
                                        {"position 1/3", "q"}},
                                       file.dir());
  EXPECT_TRUE(o.all_typed) << o.out;
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.find("position 4/3"), std::string::npos);
  EXPECT_EQ(o.out.find("position 0/3"), std::string::npos);
}

// Ctrl+C on the terminal is a SIGINT: the status is the shell's, the terminal given back.
TEST(PlayList, InterruptGivesTheTerminalBack) {
  test::TempModule file(slow_song());
  TerminalOutcome o = play_on_terminal({file.dir() + "/" + file.name()}, {{"position 1/3", "\x03"}},
                                       file.dir());
  EXPECT_TRUE(o.all_typed) << o.out;
  EXPECT_EQ(o.status, 130);
  EXPECT_TRUE(o.line_mode_after);
}

TEST(PlayList, LoopPlaysOnUntilSecondsSay) {
  test::TempModule file(quick_song());
  const std::string song = file.dir() + "/" + file.name();
  const std::string wav = file.dir() + "/out.wav";
  ASSERT_EQ(run_play(file.dir(), song + " --card sb --wav " + wav).status, 0);
  const double pass = read_wav(wav).seconds();
  Outcome looped = run_play(file.dir(), song + " --card sb --loop --seconds 4 --wav " + wav);
  EXPECT_EQ(looped.status, 0) << looped.err;
  EXPECT_NEAR(read_wav(wav).seconds(), 4.0, 0.01);
  EXPECT_LT(pass, 1.5);
  // The music goes on: the last second is the song again, not silence.
  const Wav w = read_wav(wav);
  const size_t second = 2 * w.rate;
  int loud = 0;
  for (auto it = w.samples.end() - static_cast<long>(second); it != w.samples.end(); ++it) {
    loud += *it != 0;
  }
  EXPECT_GT(loud, 1000) << "the loop is heard, not silence";
  Outcome endless = run_play(file.dir(), song + " --loop --wav " + wav);
  EXPECT_EQ(endless.status, 2);
  EXPECT_NE(endless.err.find("--loop with --wav or --trace needs --seconds"), std::string::npos);
}

// --start begins at a position, counted as the status line counts; the pass ends where play
// comes back before it.
TEST(PlayList, StartAtAPosition) {
  test::TempModule file(slow_song());
  const std::string song = file.dir() + "/" + file.name();
  struct Case {
    const char* card;
    const char* start;
    const char* first_order;  // in the trace, counted from 0
  } cases[] = {{"sb", "", "\t0\t"},
               {"sb", " --start 3", "\t2\t"},
               {"gus", " --start 2", "\t1\t"},
               {"none", " --start 3", "\t2\t"}};
  for (const Case& c : cases) {
    Outcome o = run_play(file.dir(), song + " --card " + c.card + c.start + " --trace");
    EXPECT_EQ(o.status, 0) << c.card << c.start << ": " << o.err;
    const size_t line = o.out.find('\n');
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(o.out.compare(line + 1 + o.out.substr(line + 1).find('\t'), 3, c.first_order), 0)
        << c.card << c.start << ": " << o.out.substr(0, 200);
  }
  const std::string wav = file.dir() + "/out.wav";
  ASSERT_EQ(run_play(file.dir(), song + " --card sb --wav " + wav).status, 0);
  const double whole = read_wav(wav).seconds();
  ASSERT_EQ(run_play(file.dir(), song + " --card sb --start 3 --wav " + wav).status, 0);
  EXPECT_NEAR(read_wav(wav).seconds(), whole / 3, 0.1);
  Outcome past = run_play(file.dir(), song + " --card sb --start 4 --wav " + wav);
  EXPECT_EQ(past.status, 1);
  EXPECT_NE(past.err.find("--start 4 is past the song's 3 positions"), std::string::npos)
      << past.err;
}

// The card plays only some rates: one asked for that it does not play is answered with the
// one it plays, in a line before the play and on the status line.
TEST(PlayList, VersionAndTheRealRate) {
  test::TempModule file(quick_song());
  const std::string song = file.dir() + "/" + file.name();
  Outcome version = run_play(file.dir(), "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("plovika-play ", 0), 0u) << version.out;
  EXPECT_EQ(line_count(version.out), 1);
  Outcome rounded = run_play(file.dir(), song + " --card sbpro --rate 22000 --wav /dev/null");
  EXPECT_EQ(rounded.status, 0);
  EXPECT_NE(rounded.err.find("plays --rate 22000 as 22727 Hz"), std::string::npos) << rounded.err;
  Outcome exact = run_play(file.dir(), song + " --card sb --rate 10000 --wav /dev/null");
  EXPECT_EQ(exact.err, "");
  // On a terminal the default is answered too, and the status line ends with the card's rate.
  TerminalOutcome live = play_on_terminal({song, "--card", "sb"}, {}, file.dir());
  EXPECT_EQ(live.status, 0) << live.out;
  EXPECT_NE(live.out.find("plays --rate 22000 as 22222 Hz"), std::string::npos) << live.out;
  const size_t status_line = live.out.find("position 1/1");
  ASSERT_NE(status_line, std::string::npos) << live.out;
  EXPECT_NE(live.out.find("  22222 Hz", status_line), std::string::npos) << live.out;
}

// --wav - writes to standard output exactly the file --wav FILE writes, header included.
TEST(PlayList, WavOnStandardOutput) {
  test::TempModule file(quick_song());
  const std::string song = file.dir() + "/" + file.name();
  ASSERT_EQ(run_play(file.dir(), song + " --wav " + file.dir() + "/file.wav").status, 0);
  Outcome piped = run_play(file.dir(), song + " --wav -");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, slurp(file.dir() + "/file.wav"));
  EXPECT_GT(read_wav(file.dir() + "/stdout.txt").seconds(), 1.0);
  if (std::system("command -v ffprobe >/dev/null 2>&1") == 0) {
    const std::string probe = file.dir() + "/probe.txt";
    const std::string cmd = kPlayCommand + " " + song + " --wav - | ffprobe -v error " +
                            "-show_entries stream=sample_rate,channels -of csv=p=0 - >" + probe;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(slurp(probe), "44100,2\n");
  }
  // A reader that stops early ends the player at once and quietly, with the shell's status
  // for SIGPIPE, as a Unix tool ends; nothing is left in the temporary folder.
  const std::string cut = kPlayCommand + " " + song + " --wav - 2>" + file.dir() +
                          "/cut.txt | head -c 100 >/dev/null; exit ${PIPESTATUS[0]}";
  std::filesystem::create_directory(file.dir() + "/tmp");
  const int raw = std::system(("TMPDIR=" + file.dir() + "/tmp bash -c '" + cut + "'").c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 141);
  EXPECT_EQ(slurp(file.dir() + "/cut.txt"), "");
  EXPECT_TRUE(std::filesystem::is_empty(file.dir() + "/tmp")) << "the temporary folder stays";
  Outcome both = run_play(file.dir(), song + " --wav - --trace");
  EXPECT_EQ(both.status, 2);
}

// Without a sound device real-time play says so in one line and fails; rendering needs none,
// nor does --trace alone. A headless host has no sound to play to.
TEST(PlayList, NoSoundDeviceIsOneLineAndStatus1) {
  test::TempModule file(quick_song());
  const std::string song = file.dir() + "/" + file.name();
  const std::string no_device = "SDL_AUDIODRIVER=no-such-driver ";
  auto run = [&](const std::string& env, const std::string& args) {
    const std::string cmd = env + kPlayCommand + " " + args + " >" + file.dir() + "/out.txt 2>" +
                            file.dir() + "/err.txt";
    const int raw = std::system(cmd.c_str());
    return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(file.dir() + "/out.txt"),
                   slurp(file.dir() + "/err.txt")};
  };
  Outcome live = run(no_device, song);
  EXPECT_EQ(live.status, 1);
  EXPECT_EQ(line_count(live.err), 1) << live.err;
  EXPECT_NE(live.err.find("plovika-play: no sound device to play on"), std::string::npos);
  Outcome wav = run(no_device, song + " --wav " + file.dir() + "/x.wav");
  EXPECT_EQ(wav.status, 0) << wav.err;
  Outcome trace = run(no_device, song + " --trace");
  EXPECT_EQ(trace.status, 0) << trace.err;
  EXPECT_GT(line_count(trace.out), 64);
  Outcome headless = run("PLOVIKA_HOST=headless SDL_AUDIODRIVER=dummy ", song);
  EXPECT_EQ(headless.status, 2);
  EXPECT_EQ(line_count(headless.err), 1);
  EXPECT_NE(headless.err.find("PLOVIKA_HOST=headless has no sound to play to"), std::string::npos);
}

// --stereo narrows the Sound Blaster Pro's stereo on the host's side: 100 is the card's own
// sound byte for byte, 0 the same on both sides, 50 half the difference.
TEST(PlayList, StereoSeparation) {
  test::TempModule file(quick_song());  // channel 0: left on the Pro
  const std::string song = file.dir() + "/" + file.name() + " --card sbpro --wav ";
  auto render = [&](const std::string& extra) {
    const std::string wav = file.dir() + "/out.wav";
    EXPECT_EQ(run_play(file.dir(), song + wav + extra).status, 0) << extra;
    return read_wav(wav);
  };
  const Wav card = render(""), full = render(" --stereo 100"), mono = render(" --stereo 0"),
            half = render(" --stereo 50");
  EXPECT_EQ(full.samples, card.samples);
  ASSERT_EQ(mono.samples.size(), card.samples.size());
  ASSERT_EQ(half.samples.size(), card.samples.size());
  int apart = 0;
  for (size_t k = 0; k + 1 < card.samples.size(); k += 2) {
    const int l = card.samples[k], r = card.samples[k + 1];
    apart += l != r;
    EXPECT_EQ(mono.samples[k], mono.samples[k + 1]) << k;
    EXPECT_EQ(mono.samples[k], (l + r) / 2) << k;
    EXPECT_NEAR(half.samples[k] - half.samples[k + 1], (l - r) / 2, 1) << k;
    if (HasFailure()) break;
  }
  EXPECT_GT(apart, 1000) << "the song must be heard on one side to show anything";
  Outcome gus = run_play(file.dir(), file.dir() + "/" + file.name() + " --stereo 50");
  EXPECT_EQ(gus.status, 2);
  EXPECT_NE(gus.err.find("--card sbpro"), std::string::npos);
}

}  // namespace
}  // namespace plovika
