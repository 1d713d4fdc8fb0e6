// The per-tick trace and the end of a song's first pass.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sound/sb/sb_song_view.h"
#include "tests/sb/sequencer_fixture.h"

namespace plovika::test {
namespace {

// The newline that ends the text adds no empty last entry, because getline then fails, so the size
// equals the number of written lines and the tests can compare it with exact counts.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Trace, OneLinePerChannelAndTick) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 1) = {428, 1, 0, 0xC0};  // arpeggio: +12 on ticks 1 and 4
  w.cell(0, 1, 0) = {0, 0, 0xB, 0};
  Player p(w);
  std::ostringstream out;
  uint64_t ticks = trace_first_pass(p.engine, out, kRate, 1000);
  // Five ticks pass before row 0 is read, then rows 0 and 1 take six each; the jump on row 1 leads
  // back to row 0, which ends the pass at 17.
  EXPECT_EQ(ticks, 5u + 2 * 6);
  std::vector<std::string> lines = split_lines(out.str());
  // One heading, then four channel lines a tick, so tick t of channel c is at index 1 + 4 * t + c.
  ASSERT_EQ(lines.size(), 1 + 4 * ticks);
  EXPECT_EQ(lines[0],
            "tick\torder\trow\ttick_in_row\tchannel\tperiod\thz\tvolume\tsample\tplaying");
  EXPECT_EQ(lines[1], "0\t0\t0\t1\t0\t0\t0\t0\t0\t0");
  // Tick 5 reads row 0: 428 at 22,222 Hz is step 96, 8,333 bytes a second.
  EXPECT_EQ(lines[1 + 4 * 5 + 1], "5\t0\t0\t0\t1\t428\t8333\t40\t1\t1");
  // The arpeggio's octave doubles the rate while the period column keeps the note's own 428.
  EXPECT_EQ(lines[1 + 4 * 6 + 1], "6\t0\t0\t1\t1\t428\t16666\t40\t1\t1");
  EXPECT_EQ(lines[1 + 4 * 11 + 1], "11\t0\t1\t0\t1\t428\t8333\t40\t1\t1");
}

// Rows replayed by a pattern loop count again. With D05 on row 3 of pattern 1, 64 + 4 rows play
// before the song wraps to row 5 of pattern 0, already played.
TEST(FirstPass, EndsWhenPlayComesBackToAPlayedRow) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::pair<int, int>, Cell>> cells;  // (pattern, row) on channel 0
    uint8_t song_length;
    int rows;  // rows of the first pass
  } cases[] = {
      {"two positions", {}, 2, 128},
      {"jump back from row 10", {{{0, 10}, {0, 0, 0xB, 0}}}, 2, 11},
      {"break into the middle of a played pattern", {{{1, 3}, {0, 0, 0xD, 0x05}}}, 2, 64 + 4},
      {"a loop's repeats belong to the pass",
       {{{0, 8}, {0, 0, 0xE, 0x60}}, {{0, 15}, {0, 0, 0xE, 0x63}}},
       1,
       64 + 3 * 8},
      {"a loop and a later jump back into it",
       {{{0, 8}, {0, 0, 0xE, 0x60}}, {{0, 15}, {0, 0, 0xE, 0x61}}, {{1, 0}, {0, 0, 0xB, 0x00}}},
       2,
       64 + 8 + 1},
      {"song length 0 ends at its first position change", {}, 0, 63},
  };
  for (const Case& c : cases) {
    ModuleWriter w = with_sample();
    w.song_length = c.song_length;
    w.orders[1] = 1;
    // A case with no cell in pattern 1 would otherwise leave it out of the file, though the order
    // table names it.
    w.set_pattern_count(2);
    for (const auto& [at, cell] : c.cells) w.cell(at.first, at.second, 0) = cell;
    Player p(w);
    std::ostringstream out;
    // Eleven rows, for example, make 5 + 66 = 71 ticks.
    EXPECT_EQ(trace_first_pass(p.engine, out, kRate, 100000), 5u + 6u * c.rows) << c.name;
  }
}

TEST(FirstPass, ATraceStopsAtItsLimit) {
  ModuleWriter w = with_sample();
  Player p(w);
  std::ostringstream out;
  // The whole pass would take 5 + 6 * 64 = 389 ticks, so the limit is what stops it.
  EXPECT_EQ(trace_first_pass(p.engine, out, kRate, 100), 100u);
  EXPECT_EQ(split_lines(out.str()).size(), 1u + 4 * 100);
}

}  // namespace
}  // namespace plovika::test
