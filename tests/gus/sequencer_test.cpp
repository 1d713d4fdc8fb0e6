// Rows, positions, samples and notes of the gus sequencer, on the channel fields.
#include <gtest/gtest.h>

#include "sound/gus/gus_card.h"
#include "sound/tables.h"
#include "tests/gus/sequencer_fixture.h"

namespace plovika::test {
namespace {

TEST(GusSequencer, TheFirstTickReadsRowZeroOfPositionZero) {
  GusSequencerFixture f;
  f.put(0, 0, {428, 1});
  f.put(0, 1, {214, 0});
  f.tick();
  EXPECT_EQ(f.ch().period, 428);
  EXPECT_EQ(f.s.state.row, 1);
  // The row and next_order fields name what is read next, so both stand one past the row and
  // position now playing.
  EXPECT_EQ(f.s.state.next_order, 1);
  f.tick(5);
  EXPECT_EQ(f.ch().period, 428);  // speed 6: five effect ticks
  f.tick();
  EXPECT_EQ(f.ch().period, 214);
}

// The written 428 only selects the note. The sample number in the same cell is taken first, so the
// period comes from finetune 1's row of the table, where that note is 425.
TEST(GusSequencer, ANoteTakesItsPeriodFromTheSamplesFinetuneRow) {
  GusSequencerFixture f;
  f.sample(2) = {.card_address = 0x2000, .length = 100, .volume = 30, .finetune = 1};
  f.put(0, 0, {428, 2});
  f.tick();
  EXPECT_EQ(f.ch().period, 425);
  EXPECT_EQ(f.ch().frequency, f.v(425));
  EXPECT_EQ(f.ch().trigger, kGusTriggerNote);
  EXPECT_EQ(f.ch().vibrato_position, 0);
}

TEST(GusSequencer, ASampleNumberSetsTheSampleAndItsLoop) {
  // The end is the loop's start plus its length, capped at the sample's length: 100 + 400 gives
  // 500, while 1800 + 400 = 2200 is cut to 2000.
  struct Case {
    uint16_t length, loop_start, loop_length;
    uint16_t end, mode;
  } cases[] = {
      {2000, 0, 2, 2000, kGusVoiceOnce},       // a loop of 2 bytes is no loop
      {2000, 100, 400, 500, kGusVoiceLoop},    // the loop's end ends the voice
      {2000, 1800, 400, 2000, kGusVoiceLoop},  // a loop past the end keeps the length
  };
  for (const Case& c : cases) {
    GusSequencerFixture f;
    f.sample(3) = {.card_address = 0x3000,
                   .length = c.length,
                   .volume = 50,
                   .finetune = 2,
                   .loop_start = c.loop_start,
                   .loop_length = c.loop_length};
    f.put(0, 0, {0, 3});
    f.tick();
    GusChannel& ch = f.ch();
    EXPECT_EQ(ch.trigger, kGusTriggerSample);
    EXPECT_EQ(ch.sample, 3);
    EXPECT_EQ(ch.previous_sample, 0);
    EXPECT_EQ(ch.volume, 50);
    EXPECT_EQ(ch.card_address, 0x3000u);
    // The finetune is kept as an offset into the period table, 48 entries per step, so finetune 2
    // gives 96.
    EXPECT_EQ(ch.finetune_row, 96);
    EXPECT_EQ(ch.end, c.end) << c.loop_start;
    EXPECT_EQ(ch.voice_mode, c.mode) << c.loop_start;
  }
}

TEST(GusSequencer, SampleNumbersAbove31NameNoSample) {
  GusSequencerFixture f;
  // 0x20 is 32, the first number past the 31 samples. Its high digit travels in the cell's first
  // byte and its low digit in the third.
  f.put(0, 0, {0, 0x20});
  f.tick();
  EXPECT_EQ(f.ch().sample, 0);
  EXPECT_EQ(f.ch().trigger, kGusTriggerNone);
}

TEST(GusSequencer, ToneportamentoNotesOnlySetTheTarget) {
  GusSequencerFixture f;
  f.put(0, 0, {428, 1});
  f.put(0, 1, {214, 0, 3, 0});
  f.put(0, 2, {856, 0, 5, 0});
  f.tick();
  // No update phase runs in this fixture, so the trigger from row 0's note would stay set and hide
  // whether row 1 raised one of its own.
  f.ch().trigger = kGusTriggerNone;  // as the update phase leaves it
  f.tick(6);
  EXPECT_EQ(f.ch().portamento_target, 214);
  EXPECT_EQ(f.ch().period, 428);
  EXPECT_EQ(f.ch().frequency, f.v(428));
  EXPECT_EQ(f.ch().trigger, kGusTriggerNone);
  f.tick(6);
  EXPECT_EQ(f.ch().portamento_target, 856);
}

// The new speed counts from the very row that sets it. Slides run on the ticks between rows, and
// speed 1 leaves none; a single step of A0F would have taken the volume from 40 to 25.
TEST(GusSequencer, SpeedOneMakesEveryTickARow) {
  GusSequencerFixture f;
  f.put(0, 0, {428, 1, 0xF, 1});
  f.put(0, 1, {0, 0, 0xA, 0x0F});
  f.put(0, 2, {0, 0, 0xA, 0x0F});
  f.tick(3);
  EXPECT_EQ(f.s.state.row, 3);
  EXPECT_EQ(f.ch().volume, 40);  // no volume slide ever ran
}

TEST(GusSequencer, PositionsFollowTheOrderAndLoopToTheStart) {
  GusSequencerFixture f(4);
  f.s.song.song_length = 2;
  for (int k = 0; k < 4; ++k) f.s.song.order[k][1] = static_cast<uint8_t>(4 + k);
  f.put_track(4, 0, {214, 1});
  f.put(0, 0, {428, 1});
  // That is 385 ticks: 384 for the 64 rows of position 0, and one more that reads the next
  // position. The track pointer has then already moved past the four bytes read.
  f.to_row(64);  // row 0 of position 1
  EXPECT_EQ(f.ch().period, 214);
  EXPECT_EQ(f.ch().track_pointer, 256 * 4 + 4);
  f.tick(6 * 64);  // row 0 of position 0 again
  EXPECT_EQ(f.ch().period, 428);
  EXPECT_FALSE(f.s.state.song_end);
}

TEST(GusSequencer, JumpsAndBreaksChangeThePositionAtTheNextRow) {
  struct Case {
    Cell jump;
    uint16_t song_length;
    uint16_t position_played, row_read;
  } cases[] = {
      {{0, 0, 0xB, 1}, 2, 1, 0},
      {{0, 0, 0xB, 0x10}, 2, 0, 0},   // past the end: the restart position
      {{0, 0, 0xD, 0x12}, 2, 1, 12},  // decimal digits
      {{0, 0, 0xD, 0x99}, 2, 1, 63},  // 64h and above read as 63h
      {{0, 0, 0xD, 0x5F}, 2, 1, 0},   // a row past the track starts the position at 0
  };
  for (const Case& c : cases) {
    GusSequencerFixture f(4);
    f.s.song.song_length = static_cast<uint8_t>(c.song_length);
    for (int k = 0; k < 4; ++k) f.s.song.order[k][1] = static_cast<uint8_t>(4 + k);
    f.put(1, 1, c.jump);
    // Ticks 1 and 7 read rows 0 and 1, and tick 13 reads the row the jump leads to. Break digits
    // count as tens and ones, so 0x5F is 5 * 10 + 15 = 65, past row 63.
    f.tick(1 + 6 + 6);
    EXPECT_EQ(f.s.state.next_order, c.position_played + 1) << int{c.jump.parameter};
    EXPECT_EQ(f.s.state.row, c.row_read + 1) << int{c.jump.parameter};
    int track = c.position_played == 0 ? 0 : 4;
    EXPECT_EQ(f.ch().track_pointer, 256 * track + 4 * (c.row_read + 1));
  }
}

// The break on channel 1 picks row 5 and the later jump on channel 3 picks position 2. The jump
// must leave the break's row alone, or row 0 would be read instead.
TEST(GusSequencer, JumpAndBreakFromTwoChannelsOfOneRowBothCount) {
  GusSequencerFixture f(4);
  f.s.song.song_length = 3;
  for (int k = 0; k < 4; ++k) f.s.song.order[k][2] = static_cast<uint8_t>(4 + k);
  f.put(1, 0, {0, 0, 0xD, 0x05});
  f.put(3, 0, {0, 0, 0xB, 0x02});
  f.put_track(4, 5, {214, 1});
  f.tick(7);
  EXPECT_EQ(f.ch().period, 214);
  EXPECT_EQ(f.s.state.next_order, 3);
}

// Its first position plays, as the song's start is not moved on to; the change after it ends.
TEST(GusSequencer, ASongOfLengthZeroSetsTheSongEndAfterItsFirstPosition) {
  GusSequencerFixture f;
  f.s.song.song_length = 0;
  f.to_row(63);
  EXPECT_FALSE(f.s.state.song_end);
  EXPECT_EQ(f.s.state.next_order, 1);
  // Row 63 was read on the last tick, so six more reach the position change, where a length of
  // zero ends the song.
  f.tick(6);
  EXPECT_TRUE(f.s.state.song_end);
  EXPECT_EQ(f.s.report.order, 0);
  GusSequencerStart(f.s);
  EXPECT_FALSE(f.s.state.song_end);
}

// Parameters below 32 set the speed and the rest the tempo, at two fifths of a tick per second for
// each unit, rounded down: 32 gives 12.8, kept as 12.
TEST(GusSequencer, SetSpeedAndTempo) {
  struct Case {
    uint8_t parameter;
    uint16_t speed;
    uint32_t ticks_per_second;
  } cases[] = {
      {0, 6, 50},   {5, 5, 50},   {31, 31, 50},  // F00 does nothing
      {125, 6, 50}, {150, 6, 60}, {255, 6, 102}, {32, 6, 12},
  };
  for (const Case& c : cases) {
    GusSequencerFixture f;
    f.put(2, 0, {0, 0, 0xF, c.parameter});
    f.tick();
    EXPECT_EQ(f.s.state.speed, c.speed) << int{c.parameter};
    // The countdown is reloaded on the same tick, so the row holding the command already lasts the
    // new number of ticks.
    EXPECT_EQ(f.s.state.tick_countdown, c.speed) << int{c.parameter};
    EXPECT_EQ(f.s.tick_step, c.ticks_per_second << kGusTickStepShift) << int{c.parameter};
  }
}

}  // namespace
}  // namespace plovika::test
