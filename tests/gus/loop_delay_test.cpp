// Pattern loops (E6x) and pattern delays (EEx) on the gus sequencer: which rows are
// played, for how many ticks, and what a delayed row's effects do on its repetitions. Every
// song of the table plays the same rows on the Sound Blaster player's sequencer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/gus/sequencer_fixture.h"
#include "tests/sb/sequencer_fixture.h"

namespace plovika::test {
namespace {

constexpr int kChannels = 4;

// A row as played: its position and row, and the ticks up to the next row read.
struct Played {
  int order = 0, row = 0, ticks = 0;
  bool operator==(const Played&) const = default;
};

std::string show(const std::vector<Played>& rows) {
  std::string out;
  for (const Played& p : rows) {
    out += " (" + std::to_string(p.order) + "," + std::to_string(p.row) + ")x" +
           std::to_string(p.ticks);
  }
  return out;
}

struct Placed {
  int pattern, row, channel;
  Cell cell;
};

// The first `n` rows that `tick` plays, each with its ticks; `read` tells after a tick whether
// it read a row, and where.
template <typename Tick, typename Read>
std::vector<Played> rows_played(size_t n, Tick tick, Read read) {
  std::vector<Played> rows;
  for (int t = 0; t < 100000; ++t) {
    tick();
    Played at;
    if (!read(at)) {
      if (!rows.empty()) ++rows.back().ticks;
      continue;
    }
    if (rows.size() == n) break;
    rows.push_back({at.order, at.row, 1});
  }
  return rows;
}

// Position p plays pattern p; pattern p's channel k is track 4p + k.
std::vector<Played> on_the_gus_card(const std::vector<Placed>& cells, int positions, size_t n) {
  GusSequencerFixture f(kChannels);
  f.s.song.song_length = static_cast<uint8_t>(positions);
  for (int p = 0; p < positions; ++p) {
    for (int k = 0; k < kChannels; ++k) f.s.song.order[k][p] = static_cast<uint8_t>(4 * p + k);
  }
  for (const Placed& c : cells) f.put_track(4 * c.pattern + c.channel, c.row, c.cell);
  return rows_played(
      n, [&] { f.tick(); },
      [&](Played& at) {
        at = {f.s.report.order, f.s.report.row};
        return f.s.report.row_read;
      });
}

std::vector<Played> on_the_sound_blaster(const std::vector<Placed>& cells, int positions,
                                         size_t n) {
  ModuleWriter w = with_sample();
  w.song_length = static_cast<uint8_t>(positions);
  for (int p = 0; p < positions; ++p) w.orders[p] = static_cast<uint8_t>(p);
  w.set_pattern_count(positions);
  for (const Placed& c : cells) w.cell(c.pattern, c.row, c.channel) = c.cell;
  Player player(w);
  return rows_played(
      n, [&] { player.tick(); },
      [&](Played& at) {
        at = {player.engine.report.order, player.engine.report.row};
        return player.engine.report.row_read;
      });
}

constexpr Cell kLoopStart{0, 0, 0xE, 0x60};
constexpr Cell kLoopOnce{0, 0, 0xE, 0x61};
constexpr Cell kDelayOne{0, 0, 0xE, 0xE1};

TEST(GusLoopsAndDelays, RowsAndTicksAsTheSoundBlasterPlaysThem) {
  struct Case {
    const char* name;
    int positions;
    std::vector<Placed> cells;
    std::vector<Played> rows;  // from the first row on, at speed 6
  } cases[] = {
      {"a loop of two passes",
       1,
       {{0, 1, 0, kLoopStart}, {0, 3, 0, kLoopOnce}},
       {{0, 0, 6}, {0, 1, 6}, {0, 2, 6}, {0, 3, 6}, {0, 1, 6}, {0, 2, 6}, {0, 3, 6}, {0, 4, 6}}},
      {"a loop from row 0 of the pattern of a later position",
       2,
       {{0, 0, 1, {0, 0, 0xB, 1}}, {1, 0, 2, kLoopStart}, {1, 2, 2, kLoopOnce}},
       {{0, 0, 6}, {1, 0, 6}, {1, 1, 6}, {1, 2, 6}, {1, 0, 6}, {1, 1, 6}, {1, 2, 6}, {1, 3, 6}}},
      {"a delayed row inside a loop, on each pass",
       1,
       {{0, 1, 0, kLoopStart}, {0, 2, 1, kDelayOne}, {0, 3, 0, kLoopOnce}},
       {{0, 0, 6}, {0, 1, 6}, {0, 2, 12}, {0, 3, 6}, {0, 1, 6}, {0, 2, 12}, {0, 3, 6}, {0, 4, 6}}},
      // Both jump; the break row is shared, so the higher channel's start wins, and each
      // channel counts its own repeats, both spent after one.
      {"loop ends in two channels of one row",
       1,
       {{0, 1, 0, kLoopStart}, {0, 2, 1, kLoopStart}, {0, 4, 0, kLoopOnce}, {0, 4, 1, kLoopOnce}},
       {{0, 0, 6},
        {0, 1, 6},
        {0, 2, 6},
        {0, 3, 6},
        {0, 4, 6},
        {0, 2, 6},
        {0, 3, 6},
        {0, 4, 6},
        {0, 5, 6}}},
      {"two channels' loops over one start, each with its own count",
       1,
       {{0, 1, 0, kLoopOnce}, {0, 2, 1, kLoopOnce}},
       {{0, 0, 6},
        {0, 1, 6},
        {0, 0, 6},
        {0, 1, 6},
        {0, 2, 6},
        {0, 0, 6},
        {0, 1, 6},
        {0, 0, 6},
        {0, 1, 6},
        {0, 2, 6},
        {0, 3, 6}}},
      {"EE2: three times as long", 1, {{0, 0, 0, {0, 0, 0xE, 0xE2}}}, {{0, 0, 18}, {0, 1, 6}}},
      {"EE0: no longer", 1, {{0, 0, 0, {0, 0, 0xE, 0xE0}}}, {{0, 0, 6}, {0, 1, 6}}},
      {"two delays in one row: the higher channel's",
       1,
       {{0, 0, 0, {0, 0, 0xE, 0xE3}}, {0, 0, 2, kDelayOne}},
       {{0, 0, 12}, {0, 1, 6}}},
      {"a delayed last row, then the next position",
       2,
       {{0, 0, 1, {0, 0, 0xD, 0x63}}, {1, 63, 0, kDelayOne}},
       {{0, 0, 6}, {1, 63, 12}, {0, 0, 6}}},
      // The break takes its position after the row's first tick, the repetitions run there,
      // and the row after them is the one after the break's target.
      {"a delay with a break",
       2,
       {{0, 0, 0, {0, 0, 0xE, 0xE2}}, {0, 0, 1, {0, 0, 0xD, 0x10}}},
       {{0, 0, 18}, {1, 11, 6}, {1, 12, 6}}},
      {"a delay with a break to row 63: on past that position",
       3,
       {{0, 0, 0, kDelayOne}, {0, 0, 1, {0, 0, 0xD, 0x63}}},
       {{0, 0, 12}, {2, 0, 6}}},
      {"a delay with a position jump",
       3,
       {{0, 0, 0, kDelayOne}, {0, 0, 1, {0, 0, 0xB, 2}}},
       {{0, 0, 12}, {2, 1, 6}}},
      // The loop's jump takes the row, and the break moves on at row 0.
      {"a loop with a break",
       2,
       {{0, 0, 0, {0, 0, 0xE, 0x62}}, {0, 0, 1, {0, 0, 0xD, 0x10}}},
       {{0, 0, 6}, {1, 0, 6}, {1, 1, 6}}},
      // The repetition counts the loop again and spends it; its end then steps on from the
      // loop's start: the row itself again, for ever.
      {"a loop end and a delay in one row",
       1,
       {{0, 1, 0, kLoopStart}, {0, 2, 0, kLoopOnce}, {0, 2, 1, kDelayOne}},
       {{0, 0, 6}, {0, 1, 6}, {0, 2, 12}, {0, 2, 12}, {0, 2, 12}}},
  };
  for (const Case& c : cases) {
    std::vector<Played> gus = on_the_gus_card(c.cells, c.positions, c.rows.size());
    EXPECT_EQ(gus, c.rows) << c.name << ":" << show(gus);
    std::vector<Played> sb = on_the_sound_blaster(c.cells, c.positions, c.rows.size());
    EXPECT_EQ(gus, sb) << c.name << ": sb" << show(sb);
  }
}

// Songs of random loops, delays, breaks, jumps and speeds: the two sequencers play the same
// rows for the same ticks. Breaks name rows 0 to 63, jumps come on the last channel, and a row
// holds at most one of them: the two players read the others differently (here D64 and above
// break to row 63, a jump after a break in one row keeps the break's row, and the channels
// after a jump read their cells at the position played, not at the one before the target).
TEST(GusLoopsAndDelays, RandomSongsPlayTheSameRowsOnBothSequencers) {
  for (uint32_t seed = 0; seed < 200; ++seed) {
    std::mt19937 rng(seed);
    auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    const int positions = 1 + below(4);
    std::vector<Placed> cells;
    for (int pattern = 0; pattern < positions; ++pattern) {
      std::vector<bool> breaks(64);
      for (int i = 0; i < 24; ++i) {
        const int row = below(64);
        int channel = below(kChannels);
        Cell c;
        switch (below(6)) {
          case 0:
            c = {0, 0, 0xE, static_cast<uint8_t>(0x60 | (below(2) ? 0 : below(4)))};
            break;
          case 1:
            c = {0, 0, 0xE, static_cast<uint8_t>(0x60 | below(16))};
            break;
          case 2:
            c = {0, 0, 0xE, static_cast<uint8_t>(0xE0 | below(4))};
            break;
          case 3:
            c = {0, 0, 0xF, static_cast<uint8_t>(1 + below(8))};
            break;
          default:
            if (breaks[row]) continue;
            breaks[row] = true;
            const int to = below(64);
            if (below(2)) {
              c = {0, 0, 0xD, static_cast<uint8_t>((to / 10) << 4 | to % 10)};
            } else {
              c = {0, 0, 0xB, static_cast<uint8_t>(below(positions + 1))};
              channel = kChannels - 1;
            }
        }
        cells.push_back({pattern, row, channel, c});
      }
    }
    std::vector<Played> gus = on_the_gus_card(cells, positions, 400);
    std::vector<Played> sb = on_the_sound_blaster(cells, positions, 400);
    ASSERT_EQ(gus, sb) << "seed " << seed << "\ngus" << show(gus) << "\nsb " << show(sb);
  }
}

TEST(GusLoopsAndDelays, ALoopReadsItsOwnPositionsRowsAgain) {
  GusSequencerFixture f(kChannels);
  f.s.song.song_length = 2;
  for (int k = 0; k < kChannels; ++k) f.s.song.order[k][1] = static_cast<uint8_t>(4 + k);
  f.put(1, 0, {0, 0, 0xB, 1});
  f.put(0, 0, {856, 1});
  f.put_track(4, 0, {428, 1});
  f.put_track(4, 1, {214, 1, 0xE, 0x61});
  f.tick(1 + 6 + 6 + 6);  // position 0 row 0, position 1 rows 0 and 1, and row 0 again
  EXPECT_EQ(f.ch().period, 428);
  EXPECT_EQ(f.ch().track_pointer, 256 * 4 + 4);
  EXPECT_EQ(f.ch().loop_count, 1);
}

TEST(GusLoopsAndDelays, ADelayedRowsNoteStartsOnce) {
  GusSequencerFixture f;
  f.put(0, 0, {428, 1, 0xE, 0xE2});
  f.tick();
  EXPECT_EQ(f.ch().trigger, kGusTriggerNote);
  f.ch().trigger = kGusTriggerNone;  // as the update phase leaves it
  f.ch().volume = 20;
  for (int t = 1; t < 18; ++t) {
    f.tick();
    ASSERT_FALSE(f.s.report.row_read) << t;
    EXPECT_EQ(f.ch().trigger, kGusTriggerNone) << t;
    EXPECT_EQ(f.ch().volume, 20) << t;  // the sample's volume is not set again either
  }
  EXPECT_EQ(f.ch().ticks_in_row, 5);  // counted again from each repetition's first tick
  f.tick();
  EXPECT_TRUE(f.s.report.row_read);
  EXPECT_EQ(f.s.report.row, 1);
}

// A delayed row's effects go on through its repetitions: on their first ticks the extended
// effects act again as at the row, and the others as on the ticks after it.
TEST(GusLoopsAndDelays, TheRowsEffectsRunOnEveryRepetition) {
  struct Case {
    const char* name;
    Cell effect;  // on channel 0, with the delay EE1 or EE2 on channel 1
    uint8_t delay;
    int ticks;  // played from the row's own tick on
    uint16_t GusChannel::*field;
    uint16_t expected;
  } cases[] = {
      // Eleven slides of 2 over twelve ticks: the repetition's first tick slides too.
      {"portamento up", {428, 1, 0x1, 2}, 0xE1, 12, &GusChannel::period, 428 - 22},
      {"fine portamento up, on each of three",
       {428, 1, 0xE, 0x12},
       0xE2,
       18,
       &GusChannel::period,
       428 - 6},
      {"fine volume up, on each of two", {0, 1, 0xE, 0xA3}, 0xE1, 12, &GusChannel::volume, 46},
      {"volume slide", {0, 1, 0xA, 0x01}, 0xE1, 12, &GusChannel::volume, 40 - 11},
  };
  for (const Case& c : cases) {
    GusSequencerFixture f;
    f.put(0, 0, c.effect);
    f.put(1, 0, {0, 0, 0xE, c.delay});
    f.tick(c.ticks);
    EXPECT_FALSE(f.s.report.row_read) << c.name;
    EXPECT_EQ(f.ch().*c.field, c.expected) << c.name;
  }
}

TEST(GusLoopsAndDelays, ARepetitionStartsTheArpeggioAndTheTickCountsAgain) {
  GusSequencerFixture f;
  f.put(2, 0, {0, 0, 0xF, 5});  // speed 5: the arpeggio's three steps do not fill a row
  f.put(0, 0, {428, 1, 0x0, 0x37});
  f.put(1, 0, {0, 0, 0xE, 0xE1});
  f.tick(5);
  EXPECT_EQ(f.ch().frequency, f.v(PeriodTable[12 + 3]));  // tick 4: base + x
  f.tick();  // the repetition's first tick: the base note
  EXPECT_EQ(f.ch().frequency, f.v(428));
  EXPECT_EQ(f.ch().ticks_in_row, 0);
  f.tick();
  EXPECT_EQ(f.ch().frequency, f.v(PeriodTable[12 + 3]));
}

TEST(GusLoopsAndDelays, ANoteDelayStartsOnItsTickOfEachRepetition) {
  GusSequencerFixture f;
  f.put(0, 0, {428, 1, 0xE, 0xD3});
  f.put(1, 0, {0, 0, 0xE, 0xE1});
  std::vector<int> started;
  for (int t = 0; t < 12; ++t) {
    f.tick();
    if (f.ch().trigger == kGusTriggerNote) started.push_back(t);
    f.ch().trigger = kGusTriggerNone;
  }
  EXPECT_EQ(started, (std::vector<int>{3, 9}));
}

TEST(GusLoopsAndDelays, AStartOrASeekForgetsLoopsAndDelays) {
  GusSequencerFixture f;
  f.put(0, 0, {0, 0, 0xE, 0xE5});
  f.put(1, 0, {0, 0, 0xE, 0x62});
  f.tick();
  EXPECT_EQ(f.ch(1).loop_count, 2);
  f.s.pending_jump = 0;
  f.tick();
  EXPECT_TRUE(f.s.report.row_read);  // not a repetition of the delayed row
  GusSequencerStart(f.s);
  EXPECT_EQ(f.s.state.delay_count, 0);
  EXPECT_EQ(f.ch(1).loop_count, 0);
  f.tick();
  EXPECT_TRUE(f.s.report.row_read);
}

}  // namespace
}  // namespace plovika::test
