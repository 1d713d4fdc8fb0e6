// plovika-play's manners on a terminal and off one: a status line that fits the terminal and
// follows its resizes, plain text on a dumb terminal, the keys' list, the previous file, the
// terminal given back while the job is stopped, a line per file where no status line shows
// what plays, and the list shuffled or played again and again.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/plovika-play/terminal_play.h"
#include "tests/support/play_command.h"
#include "tests/support/process.h"

namespace plovika {
namespace {

using play_test::kTerminalLimit;
using play_test::play_on_terminal;
using play_test::slow_song;
using play_test::titled;
using test_support::kPlayCommand;
using test_support::Outcome;
using test_support::TerminalOutcome;

// Each drawing of the status line: the text after its erase, up to the next carriage return or
// line end.
std::vector<std::string> status_lines(const std::string& out) {
  const std::string erase = "\r\x1b[K";
  std::vector<std::string> lines;
  for (size_t at = out.find(erase); at != std::string::npos; at = out.find(erase, at)) {
    at += erase.size();
    lines.push_back(out.substr(at, out.find_first_of("\r\n", at) - at));
  }
  return lines;
}

// The files' names in the order the lines on standard error say they played.
std::vector<std::string> played(const std::string& err) {
  std::vector<std::string> names;
  const std::string playing = "playing ";
  for (size_t at = err.find(playing); at != std::string::npos; at = err.find(playing, at)) {
    at += playing.size();
    const size_t colon = err.find(':', at);
    const std::string path = err.substr(at, colon - at);
    names.push_back(path.substr(path.rfind('/') + 1));
  }
  return names;
}

// On a terminal 30 columns wide every drawing fits in 29, so none wraps into a copy on the
// next row; a resize, even while paused, draws the line anew at the new width.
TEST(TerminalManners, TheStatusLineFitsTheWidthAndFollowsAResize) {
  test::TempModule file(titled(slow_song(), "SLOW"), "A.MOD");
  TerminalOutcome o = play_on_terminal(
      {file.dir() + "/A.MOD"},
      {{"position 1/3", " ",
        [](pid_t, int) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }},
       {"", "", test_support::resize_to(100)},
       {"(paused", "q"}},
      file.dir(), "xterm", 30);
  EXPECT_TRUE(o.all_typed) << o.out;
  EXPECT_EQ(o.status, 0);
  const std::vector<std::string> lines = status_lines(o.out);
  const auto wide = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("(paused") != std::string::npos;
  });
  ASSERT_NE(wide, lines.end()) << o.out;
  EXPECT_GT(wide - lines.begin(), 1) << "drawn at 30 columns first";
  for (auto line = lines.begin(); line != wide; ++line) {
    EXPECT_LE(line->size(), 29u) << *line;
    EXPECT_EQ(line->rfind("SLOW  position 1/3", 0), 0u) << *line;
  }
  EXPECT_LE(wide->size(), 99u);
}

// TERM=dumb shows every byte as it is: no status line, no escapes at all, the file said in a
// line instead; the keys still work, h lists them.
TEST(TerminalManners, ADumbTerminalGetsPlainText) {
  test::TempModule file(titled(slow_song(), "SLOW"), "A.MOD");
  TerminalOutcome o = play_on_terminal({file.dir() + "/A.MOD"},
                                       {{"playing", "h"}, {"these keys", "q"}}, file.dir(), "dumb");
  EXPECT_TRUE(o.all_typed) << o.out;
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("plovika-play: playing " + file.dir() +
                       "/A.MOD: \"SLOW\", \"M.K.\", 4 "
                       "channels, "),
            std::string::npos)
      << o.out;
  EXPECT_TRUE(o.line_mode_after);
}

// h or ? lists the keys and draws the status line again below; p goes back a file.
TEST(TerminalManners, TheKeysListAndThePreviousFile) {
  test::TempModule first(titled(slow_song(), "FIRST SONG"), "A.MOD");
  test::TempModule second(titled(slow_song(), "SECOND SONG"), "B.MOD");
  TerminalOutcome o = play_on_terminal({first.dir() + "/A.MOD", second.dir() + "/B.MOD"},
                                       {{"FIRST SONG  position", "?"},
                                        {"these keys\n", "n"},
                                        {"SECOND SONG  position", "p"},
                                        {"FIRST SONG  position", "q"}},
                                       first.dir());
  EXPECT_TRUE(o.all_typed) << o.out;
  EXPECT_EQ(o.status, 0);
  const size_t list = o.out.find("  q, Esc       quit\n");
  ASSERT_NE(list, std::string::npos) << o.out;
  const size_t after = o.out.find("these keys\n", list);
  EXPECT_EQ(o.out.find("\r\x1b[KFIRST SONG  position", after), o.out.find('\r', after));
  EXPECT_LT(o.out.find("SECOND SONG"), o.out.rfind("FIRST SONG")) << "p played the first again";
}

// Ctrl+Z in a shell with job control: the job gives the terminal back in the mode it found
// before it stops, and fg takes the keys again and draws the line anew; a render stops too.
TEST(TerminalManners, CtrlZGivesTheTerminalBackAndFgTakesItAgain) {
  test::TempModule file(titled(slow_song(), "SLOW"), "A.MOD");
  bool line_mode_while_stopped = false;
  TerminalOutcome o = test_support::type_on_terminal(
      {"/bin/sh",
       {"-i"},
       {{"PS1", "$ "}, {"TERM", "xterm"}, {"SDL_AUDIODRIVER", "dummy"}},
       file.dir()},
      {{"$ ", kPlayCommand + " A.MOD\n"},
       {"SLOW  position 1/3", "\x1a"},
       {"Stopped", "",
        [&](pid_t, int terminal) {
          line_mode_while_stopped = test_support::in_line_mode(terminal);
        }},
       {"$ ", "fg\n"},
       {"\r\x1b[KSLOW  position 1/3", "q"},
       {"$ ", "echo status=$?\n"},
       {"status=0", "exit\n"}},
      kTerminalLimit);
  EXPECT_TRUE(o.all_typed) << o.out;
  EXPECT_TRUE(line_mode_while_stopped);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.line_mode_after);

  // A render takes no keys, so Ctrl+Z stops it as it stops any program, and fg goes on.
  TerminalOutcome render = test_support::type_on_terminal(
      {"/bin/sh", {"-i"}, {{"PS1", "$ "}, {"TERM", "xterm"}}, file.dir()},
      {{"$ ", kPlayCommand + " --loop --seconds 86400 -o out.wav A.MOD\n"},
       {"SLOW  position", "\x1a"},
       {"Stopped", "fg\n"},
       // Ctrl+C only once the job draws again: before, the shell still has the terminal.
       {"fg", ""},
       {"\x1b[KSLOW  position", "\x03"},
       {"$ ", "echo status=$?\n"},
       {"status=130", "exit\n"}},
      kTerminalLimit);
  EXPECT_TRUE(render.all_typed) << render.out;
}

// With no terminal, a line per file on standard error says what plays; -q says nothing.
TEST(NoTerminal, ALinePerFileSaysWhatPlays) {
  test::TempModule first(titled(sbtest::quick_song(), "FIRST SONG"), "A.MOD");
  test::TempModule second(titled(sbtest::quick_song(), ""), "B.MOD");
  const std::vector<std::string> files = {first.dir() + "/A.MOD", second.dir() + "/B.MOD"};
  auto play = [&](std::vector<std::string> args) {
    args.insert(args.end(), files.begin(), files.end());
    return test_support::run_process(kPlayCommand, args, {{"SDL_AUDIODRIVER", "dummy"}},
                                     first.dir(), first.dir());
  };
  Outcome o = play({});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "plovika-play: playing " + files[0] +
                       ": \"FIRST SONG\", \"M.K.\", 4 channels, 0:01.3\n"
                       "plovika-play: playing " +
                       files[1] + ": no title, \"M.K.\", 4 channels, 0:01.3\n");
  EXPECT_EQ(o.out, "");
  Outcome quiet = play({"-q", "--seconds", "0.1"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// --shuffle plays every file once a round in an order of its own; --repeat plays the list
// again until stopped, and ends when nothing in it plays.
TEST(PlayOrder, ShuffleAndRepeat) {
  std::vector<std::unique_ptr<test::TempModule>> songs;
  std::vector<std::string> args = {"--seconds", "0.05"}, names;
  for (const char* name : {"A.MOD", "B.MOD", "C.MOD", "D.MOD", "E.MOD"}) {
    songs.push_back(std::make_unique<test::TempModule>(sbtest::quick_song(), name));
    args.push_back(songs.back()->dir() + "/" + name);
    names.push_back(name);
  }
  const std::string dir = songs[0]->dir();
  const std::map<std::string, std::string> env = {{"SDL_AUDIODRIVER", "dummy"}};
  std::set<std::vector<std::string>> orders;
  for (int run = 0; run < 4; ++run) {
    std::vector<std::string> shuffled = args;
    shuffled.push_back("--shuffle");
    Outcome o = test_support::run_process(kPlayCommand, shuffled, env, dir, dir);
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> order = played(o.err);
    orders.insert(order);
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, names) << o.err;
  }
  EXPECT_FALSE(orders.size() == 1 && orders.count(names)) << "never shuffled";

  std::vector<std::string> two = {"--repeat", args[0], args[1], args[2], args[3]};
  const std::string scratch = dir + "/repeat";  // no stale output of the runs before
  std::filesystem::create_directory(scratch);
  auto started = test_support::start_process(kPlayCommand, two, env, dir, scratch);
  ASSERT_TRUE(test_support::wait_until(started, [&] {
    return played(test_support::slurp(started.err_path)).size() >= 5;
  })) << test_support::slurp(started.err_path);
  kill(started.pid, SIGINT);
  Outcome repeated = test_support::finish_process(started);
  EXPECT_EQ(repeated.status, 130);
  const std::vector<std::string> order = played(repeated.err);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], names[i % 2]) << repeated.err;

  Outcome nothing = test_support::run_process(
      kPlayCommand, {"--repeat", dir + "/NOPE.MOD", dir + "/NONE.MOD"}, env, dir, dir);
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(test_support::line_count(nothing.err), 2) << nothing.err;
}

}  // namespace
}  // namespace plovika
