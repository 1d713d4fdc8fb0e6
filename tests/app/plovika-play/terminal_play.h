// Songs and a terminal for the tests of real-time play: a song that stands on each position
// for minutes, titles the status line shows, and plovika-play typed at on a terminal.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "formats/module_layout.h"
#include "tests/sb/sb_rig.h"
#include "tests/support/play_command.h"
#include "tests/support/process.h"

namespace plovika::play_test {

inline constexpr auto kTerminalLimit = std::chrono::seconds(60);

// Three positions of one pattern each at speed 31 and tempo 32: minutes a position, so in a
// few seconds of real time only a seek moves it on.
inline test::ModuleWriter slow_song() {
  test::ModuleWriter w = sbtest::quick_song();
  w.cell(0, 0, 0) = {428, 1, 0xF, 0x1F};
  w.cell(0, 0, 1) = {0, 0, 0xF, 0x20};
  w.song_length = 3;
  return w;
}

// The module's bytes with `title` as its title, which the status line shows.
inline std::vector<uint8_t> titled(const test::ModuleWriter& w, const std::string& title) {
  std::vector<uint8_t> bytes = w.bytes();
  std::fill_n(bytes.begin(), formats::kModuleTitleBytes, 0);
  std::copy(title.begin(), title.end(), bytes.begin());
  return bytes;
}

// Real-time play on a terminal `columns` wide (0: it does not say), on SDL's sound driver
// that plays to nothing in real time.
inline test_support::TerminalOutcome play_on_terminal(
    const std::vector<std::string>& args, const std::vector<test_support::TypedKey>& keys,
    const std::string& cwd, const char* term = "xterm", unsigned short columns = 0) {
  return test_support::type_on_terminal(
      {test_support::kPlayCommand, args, {{"SDL_AUDIODRIVER", "dummy"}, {"TERM", term}}, cwd}, keys,
      kTerminalLimit, columns);
}

}  // namespace plovika::play_test
