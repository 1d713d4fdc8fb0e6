// The sequencer: when rows are read, what a cell does to its channel, and the order in which
// rows and positions follow one another through breaks, jumps, loops and delays.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/sb/sequencer_fixture.h"

namespace plovika::test {
namespace {

using Position = std::pair<int, int>;  // order, row

// The positions of the next `n` rows that are read.
std::vector<Position> rows_read(Player& p, int n) {
  std::vector<Position> rows;
  for (int ticks = 0; static_cast<int>(rows.size()) < n && ticks < 100000; ++ticks) {
    p.tick();
    if (p.engine.report.row_read) rows.emplace_back(p.engine.report.order, p.engine.report.row);
  }
  return rows;
}

TEST(Sequencer, TheFirstRowIsReadOnTheSixthTick) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  Player p(w);
  ASSERT_TRUE(p.loaded);
  for (int i = 0; i < 5; ++i) {
    p.tick();
    EXPECT_FALSE(p.engine.report.row_read);
    EXPECT_EQ(p.ch(0).step, 0);
  }
  p.tick();
  EXPECT_TRUE(p.engine.report.row_read);
  EXPECT_EQ(p.ch(0).period, 428);
  EXPECT_EQ(p.ch(0).step, 96);
  EXPECT_EQ(p.ch(0).sample, sample_segment(p.engine.song, 1));
  EXPECT_EQ(p.ch(0).end, 1000);
  EXPECT_EQ(p.ch(0).volume, 40);
}

TEST(Sequencer, SpeedOneReadsARowEveryTick) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0xF, 1};
  for (int r = 1; r < 8; ++r) w.cell(0, r, 0) = {0, 0, 0xA, 0x01};  // would slide on other ticks
  Player p(w);
  p.first_row();
  EXPECT_EQ(rows_read(p, 7),
            (std::vector<Position>{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}));
  EXPECT_EQ(p.ch(0).volume, 40);
}

TEST(Sequencer, WhatACellDoesToItsChannel) {
  ModuleWriter w;
  w.sample(1) = {.words = 500, .finetune = 1, .volume = 40};
  w.sample(2) = {
      .words = 500, .finetune = 8, .volume = 20, .loop_start_words = 100, .loop_length_words = 50};
  w.sample(3) = {.words = 500, .loop_start_words = 10, .loop_length_words = 3};  // 6 bytes
  w.sample(4) = {.words = 500, .loop_start_words = 10, .loop_length_words = 4};  // 8 bytes
  w.cell(0, 0, 0) = {428, 0, 0, 0};     // a note without any sample yet
  w.cell(0, 0, 1) = {428, 1, 0xC, 10};  // note, sample, then volume 10
  w.cell(0, 1, 1) = {404, 0, 0, 0};     // a note alone keeps the volume
  w.cell(0, 2, 1) = {0, 2, 0, 0};       // a sample alone: volume, finetune, loop, no restart
  w.cell(0, 3, 1) = {381, 0, 3, 0};     // tone portamento: no restart either
  w.cell(0, 0, 2) = {428, 3, 0, 0};
  w.cell(0, 0, 3) = {428, 4, 0, 0};
  Player p(w);
  p.first_row();
  EXPECT_EQ(p.ch(0).sample, 0);  // silent: the instrument is none
  EXPECT_EQ(p.ch(0).period, 428);
  EXPECT_EQ(p.ch(1).period, 425);  // finetune +1
  EXPECT_EQ(p.ch(1).output_volume, 10);
  EXPECT_EQ(p.ch(2).loop_end, 0);  // a 6-byte loop is no loop
  EXPECT_EQ(p.ch(2).end, 1000);
  EXPECT_EQ(p.ch(3).loop_start, 20);
  EXPECT_EQ(p.ch(3).loop_end, 28);

  p.tick(6);
  EXPECT_EQ(p.ch(1).period, 401);
  EXPECT_EQ(p.ch(1).volume, 10);
  EXPECT_EQ(p.ch(1).output_volume, 10);

  uint16_t playing = p.ch(1).sample;
  p.ch(1).position = 300;  // as the mixer would have moved it
  p.tick(6);
  EXPECT_EQ(p.ch(1).sample, playing);
  EXPECT_EQ(p.ch(1).position, 300);
  EXPECT_EQ(p.ch(1).volume, 20);
  EXPECT_EQ(p.ch(1).finetune, 8);
  EXPECT_EQ(p.ch(1).period, 401);
  EXPECT_EQ(p.ch(1).loop_start, 200);
  EXPECT_EQ(p.ch(1).loop_end, 300);
  EXPECT_EQ(p.ch(1).end, 300);  // the pass is cut to the new loop's end

  p.tick(6);
  EXPECT_EQ(p.ch(1).position, 300);
  EXPECT_EQ(p.ch(1).period, 401);
  EXPECT_EQ(p.ch(1).portamento_target, 404);  // 381 with finetune -8, one note lower
}

TEST(Sequencer, ASampleNumberWithoutLoopLetsTheLoopedSoundRunOut) {
  ModuleWriter w = with_sample();
  w.sample(2) = {.words = 400, .volume = 20, .loop_start_words = 100, .loop_length_words = 50};
  w.cell(0, 0, 0) = {428, 2, 0, 0};
  w.cell(0, 1, 0) = {0, 1, 0, 0};
  Player p(w);
  p.first_row();
  uint16_t playing = p.ch(0).sample;
  p.ch(0).position = 300;  // as the mixer would have moved it
  p.tick(6);
  EXPECT_EQ(p.ch(0).sample, playing);
  EXPECT_EQ(p.ch(0).position, 300);
  EXPECT_EQ(p.ch(0).volume, 40);
  EXPECT_EQ(p.ch(0).end, 800);  // the pass goes on to its end, then falls silent
  EXPECT_EQ(p.ch(0).loop_start, 0);
  EXPECT_EQ(p.ch(0).loop_end, 0);
}

TEST(Sequencer, SampleNumbersAbove31AreIgnored) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0xC, 0x10};
  w.cell(0, 1, 0) = {404, 0x25, 0, 0};  // names no sample: the note plays the old one
  Player p(w);
  p.first_row();
  p.tick(6);
  EXPECT_EQ(p.ch(0).instrument, 1);
  EXPECT_EQ(p.ch(0).volume, 16);
  EXPECT_EQ(p.ch(0).period, 404);
  EXPECT_EQ(p.ch(0).sample, sample_segment(p.engine.song, 1));
}

TEST(Sequencer, TheHigherChannelWinsSongWideValues) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {0, 0, 0xF, 3};
  w.cell(0, 0, 2) = {0, 0, 0xF, 4};
  w.cell(0, 0, 1) = {0, 0, 0xD, 0x10};
  w.cell(0, 0, 3) = {0, 0, 0xD, 0x20};
  w.song_length = 2;
  w.orders[1] = 0;
  Player p(w);
  p.first_row();
  EXPECT_EQ(p.engine.state.speed, 4);
  EXPECT_EQ(rows_read(p, 1), (std::vector<Position>{{1, 20}}));
}

TEST(Sequencer, APositionJumpMovesTheLaterChannelsOfItsRow) {
  // The jump sets the order position at once, so the channels after it in the same row read
  // their cells at the position before the target.
  ModuleWriter w = with_sample();
  w.song_length = 4;
  w.orders[1] = 1;
  w.orders[2] = 2;
  w.cell(0, 0, 1) = {0, 0, 0xB, 2};
  w.cell(0, 0, 0) = {856, 1, 0, 0};
  w.cell(1, 0, 0) = {808, 1, 0, 0};
  w.cell(1, 0, 2) = {762, 1, 0, 0};
  w.cell(0, 0, 2) = {720, 1, 0, 0};
  w.set_pattern_count(3);
  Player p(w);
  p.first_row();
  EXPECT_EQ(p.ch(0).period, 856);  // before the jump
  EXPECT_EQ(p.ch(2).period, 762);  // read at position 1
  EXPECT_EQ(rows_read(p, 1), (std::vector<Position>{{2, 0}}));
}

TEST(Sequencer, RowOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<Position, Cell>> cells;  // (row, channel) of pattern 0
    uint8_t song_length;
    std::vector<Position> rows;  // the rows read after row 0
  };
  std::vector<Case> cases = {
      {"plain", {}, 2, {{0, 1}, {0, 2}}},
      {"break to 32", {{{0, 0}, {0, 0, 0xD, 0x32}}}, 2, {{1, 32}, {1, 33}}},
      {"break above 63", {{{0, 0}, {0, 0, 0xD, 0x64}}}, 2, {{1, 0}}},
      {"break with digits above 9", {{{0, 0}, {0, 0, 0xD, 0xA0}}}, 2, {{1, 0}}},
      {"break on the last position", {{{0, 0}, {0, 0, 0xD, 0x05}}}, 1, {{0, 5}}},
      {"jump to 0", {{{1, 0}, {0, 0, 0xB, 0x00}}}, 2, {{0, 1}, {0, 0}, {0, 1}, {0, 0}}},
      {"jump past the song's end", {{{0, 0}, {0, 0, 0xB, 0x7F}}}, 20, {{0, 0}, {0, 0}}},
      {"jump and break", {{{0, 0}, {0, 0, 0xB, 0x01}}, {{0, 1}, {0, 0, 0xD, 0x07}}}, 3, {{1, 7}}},
      // Delay and break: the break takes effect after the row's first tick, the repeats run
      // at the new position, and the target row itself is skipped.
      {"delay with break",
       {{{0, 0}, {0, 0, 0xE, 0xE2}}, {{0, 1}, {0, 0, 0xD, 0x10}}},
       2,
       {{1, 11}, {1, 12}}},
      // Loop and break: the loop's jump takes the row, and the break moves on at row 0.
      {"loop with break",
       {{{0, 0}, {0, 0, 0xE, 0x62}}, {{0, 1}, {0, 0, 0xD, 0x10}}},
       2,
       {{1, 0}, {1, 1}}},
      {"delay", {{{0, 0}, {0, 0, 0xE, 0xE1}}}, 1, {{0, 1}}},
  };
  for (const Case& c : cases) {
    ModuleWriter w = with_sample();
    w.song_length = c.song_length;
    for (int i = 1; i < 128; ++i) w.orders[i] = 1;
    w.set_pattern_count(2);
    for (const auto& [at, cell] : c.cells) w.cell(0, at.first, at.second) = cell;
    w.cell(1, 1, 0) = {0, 0, 0xB, 0};  // pattern 1 row 1 jumps home
    Player p(w);
    p.first_row();
    EXPECT_EQ(rows_read(p, static_cast<int>(c.rows.size())), c.rows) << c.name;
  }
}

TEST(Sequencer, PatternDelayMakesTheRowLastLonger) {
  for (uint8_t y : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
    ModuleWriter w = with_sample();
    w.cell(0, 0, 0) = {0, 0, 0xE, static_cast<uint8_t>(0xE0 | y)};
    Player p(w);
    p.first_row();
    int ticks = 0;
    do {
      p.tick();
      ++ticks;
    } while (!p.engine.report.row_read);
    EXPECT_EQ(ticks, 6 * (y + 1)) << "EE" << int{y};
  }
}

TEST(Sequencer, PatternLoopPlaysItsRowsAgain) {
  ModuleWriter w = with_sample();
  w.cell(0, 8, 0) = {0, 0, 0xE, 0x60};
  w.cell(0, 15, 0) = {0, 0, 0xE, 0x63};
  Player p(w);
  p.first_row();
  std::vector<Position> rows = rows_read(p, 7 + 8 * 4 + 2);
  std::vector<Position> expected;
  for (int r = 1; r < 8; ++r) expected.emplace_back(0, r);
  for (int pass = 0; pass < 4; ++pass) {
    for (int r = 8; r <= 15; ++r) expected.emplace_back(0, r);
  }
  expected.emplace_back(0, 16);
  expected.emplace_back(0, 17);
  EXPECT_EQ(rows, expected);
}

TEST(Sequencer, EachChannelKeepsItsOwnPatternLoop) {
  ModuleWriter w = with_sample();
  w.cell(0, 1, 0) = {0, 0, 0xE, 0x61};
  w.cell(0, 2, 1) = {0, 0, 0xE, 0x61};
  Player p(w);
  p.first_row();
  std::vector<Position> expected;
  for (int r : {1, 0, 1, 2, 0, 1, 0, 1, 2, 3}) expected.emplace_back(0, r);
  EXPECT_EQ(rows_read(p, 10), expected);
}

TEST(Sequencer, SongLengthZeroEndsAtTheFirstPositionChange) {
  ModuleWriter w = with_sample();
  w.song_length = 0;
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  Player p(w);
  p.first_row();
  EXPECT_EQ(rows_read(p, 62).back(), (Position{0, 62}));
  EXPECT_NE(p.engine.player_state, kPlayerSongEnded);
  // The last row's first tick moves on, and there is nowhere to go.
  EXPECT_EQ(rows_read(p, 1).back(), (Position{0, 63}));
  EXPECT_EQ(p.engine.player_state, kPlayerSongEnded);
  // Nothing moves any more.
  SbSongState before = p.engine.state;
  p.tick(20);
  EXPECT_EQ(p.engine.state.tick, before.tick);
  EXPECT_EQ(p.engine.state.row, before.row);
  EXPECT_FALSE(p.engine.report.row_read);
}

TEST(Sequencer, ASongLongerThan128PositionsWrapsTo0) {
  ModuleWriter w = with_sample();
  w.song_length = 200;
  w.cell(0, 0, 0) = {0, 0, 0xD, 0};  // every row moves to the next position
  Player p(w);
  p.first_row();
  std::vector<Position> rows = rows_read(p, 130);
  EXPECT_EQ(rows[126], (Position{127, 0}));
  EXPECT_EQ(rows[127], (Position{0, 0}));
  EXPECT_EQ(rows[128], (Position{1, 0}));
}

TEST(Sequencer, TheRestartByteIsIgnored) {
  ModuleWriter w = with_sample();
  w.song_length = 2;
  w.restart = 127;
  w.cell(0, 0, 0) = {0, 0, 0xD, 0};
  Player p(w);
  p.first_row();
  EXPECT_EQ(rows_read(p, 3), (std::vector<Position>{{1, 0}, {0, 0}, {1, 0}}));
}

TEST(Sequencer, ResetPutsEverythingBack) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0xF, 0xFF};
  w.cell(0, 0, 1) = {428, 1, 0xF, 0x03};
  Player p(w);
  p.first_row();
  p.tick(5);
  EXPECT_EQ(p.engine.state.tick_divisor, 12);
  EXPECT_EQ(p.engine.state.speed, 3);
  SequencerReset(p.engine);
  EXPECT_EQ(p.engine.state.tick_divisor, 20);
  EXPECT_EQ(p.engine.state.speed, 6);
  EXPECT_EQ(p.engine.state.row, 0);
  EXPECT_EQ(p.engine.state.fine_slide_mask, 255);
  for (const ChannelState& c : p.engine.channel) {
    EXPECT_EQ(c.sample, 0);
    EXPECT_EQ(c.period, 0);
    EXPECT_EQ(c.portamento_direction, 1);
  }
}

}  // namespace
}  // namespace plovika::test
