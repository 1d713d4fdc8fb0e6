// Songs whose pattern loops never run out end their first pass when their whole state comes
// back; loops that do run out are played to the end.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sound/sb/sb_song_view.h"
#include "sound/trace.h"
#include "tests/sb/sequencer_fixture.h"

namespace plovika::test {
namespace {

struct Placed {
  int row, channel;
  Cell cell;
};

Cell loop_end(uint8_t y) { return {0, 0, 0xE, static_cast<uint8_t>(0x60 | y)}; }

struct PassOutcome {
  int rows = -1;  // rows read before the pass ended; -1 when it did not end
  bool endless = false;
};

// Plays one pattern, the whole song, until its first pass ends.
PassOutcome first_pass_of(const std::vector<Placed>& cells) {
  ModuleWriter w = with_sample();
  w.song_length = 1;
  for (const Placed& c : cells) w.cell(0, c.row, c.channel) = c.cell;
  Player p(w);
  const SbSongView view(p.engine, kRate);
  FirstPass pass;
  PassOutcome out;
  for (int ticks = 0, rows = 0; ticks < 100000; ++ticks) {
    p.tick();
    if (pass.ended(view)) return {rows, pass.endless()};
    rows += p.engine.report.row_read;
  }
  return out;
}

TEST(SongRepeat, LoopsThatRunOutArePlayedInFull) {
  struct Case {
    const char* name;
    std::vector<Placed> cells;
    int rows;
  } cases[] = {
      {"no loop", {}, 64},
      {"three more rounds of rows 0 to 3", {{3, 0, loop_end(3)}}, 64 + 3 * 4},
      {"a loop from a set start", {{8, 0, loop_end(0)}, {15, 0, loop_end(3)}}, 64 + 3 * 8},
      {"a loop on the last row", {{60, 1, loop_end(0)}, {63, 1, loop_end(2)}}, 64 + 2 * 4},
      {"loops on two channels",
       {{3, 0, loop_end(2)}, {10, 1, loop_end(0)}, {12, 1, loop_end(1)}},
       64 + 2 * 4 + 3},
      // Rows 2 and 3 three times inside rows 0 to 5 twice.
      {"a loop inside a loop",
       {{0, 0, loop_end(0)}, {5, 0, loop_end(1)}, {2, 1, loop_end(0)}, {3, 1, loop_end(2)}},
       2 * 10 + 58},
      // The counter runs out at row 1 before row 3 uses it: a new start point keeps it apart.
      {"two loop ends on a channel with a start between",
       {{1, 0, loop_end(1)}, {2, 0, loop_end(0)}, {3, 0, loop_end(1)}},
       64 + 2 + 2},
  };
  for (const Case& c : cases) {
    PassOutcome o = first_pass_of(c.cells);
    EXPECT_EQ(o.rows, c.rows) << c.name;
    EXPECT_FALSE(o.endless) << c.name;
  }
}

// Two loop ends on one channel share its counter: each one's last round starts the other's
// first, and the song never gets past them. The pass ends at the first row read in a state
// seen before.
TEST(SongRepeat, LoopsThatNeverRunOutEndThePassAtTheFirstRepeat) {
  struct Case {
    const char* name;
    std::vector<Placed> cells;
    int rows;  // read before the repeat
  } cases[] = {
      {"E61 on rows 1 and 3", {{1, 0, loop_end(1)}, {3, 0, loop_end(1)}}, 6},  // 0 1 0 1 2 3
      {"E62 on rows 1 and 2", {{1, 2, loop_end(2)}, {2, 2, loop_end(2)}}, 7},  // 0 1 0 1 0 1 2
      {"on the last channel, late in the pattern",
       {{40, 3, loop_end(0)}, {41, 3, loop_end(1)}, {43, 3, loop_end(1)}},
       40 + 6},
  };
  for (const Case& c : cases) {
    PassOutcome o = first_pass_of(c.cells);
    EXPECT_EQ(o.rows, c.rows) << c.name;
    EXPECT_TRUE(o.endless) << c.name;
  }
}

// A player that keeps its channels' loops to itself is never said to loop for ever.
TEST(SongRepeat, NeedsEveryChannelsLoop) {
  class Blind final : public SongView {
   public:
    int song_length() const override { return 1; }
    int channel_count() const override { return 1; }
    SongPosition position() const override { return {.row_read = true}; }
    ChannelView channel(int) const override { return {}; }
    VoiceView voice(int) override { return {}; }
  } blind;
  SongRepeat repeat;
  EXPECT_FALSE(repeat.repeats(blind));
  EXPECT_FALSE(repeat.repeats(blind));
}

}  // namespace
}  // namespace plovika::test
