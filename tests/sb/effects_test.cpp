// The channel effects, checked on the channel's fields tick by tick.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/sb/sequencer_fixture.h"

namespace plovika::test {
namespace {

using Field = std::function<int(const ChannelState&)>;
// `int{...}` refuses a narrowing conversion, so each reader widens its field without loss, and one
// `int` signature lets `ticks` sample them all.
const Field kPeriod = [](const ChannelState& c) { return int{c.period}; };
const Field kStep = [](const ChannelState& c) { return int{c.step}; };
const Field kVolume = [](const ChannelState& c) { return int{c.volume}; };
// The volume actually heard. Tremolo changes this one and leaves `volume` alone, so the tests read
// the two apart.
const Field kOutput = [](const ChannelState& c) { return int{c.output_volume}; };
const Field kPosition = [](const ChannelState& c) { return int{c.position}; };

// The field of channel `k` after each of the next `ticks` ticks (the current one first).
std::vector<int> ticks(Player& p, int ticks, const Field& f, int k = 0) {
  // The first entry is read before any tick, so n values advance the player by n - 1 ticks. Six
  // values from a row's first tick leave it on tick 5, and the caller needs one more `p.tick()` to
  // enter the next row; without it the next list would start with the same value again.
  std::vector<int> out{f(p.ch(k))};
  for (int i = 1; i < ticks; ++i) {
    p.tick();
    out.push_back(f(p.ch(k)));
  }
  return out;
}

// Steps for a list of periods.
std::vector<int> steps_of_periods(const Player& p, std::vector<uint16_t> periods) {
  // Expected steps come from the player's own conversion, so the lists below can be written as
  // periods and compared with what `ticks` returns for `kStep`.
  std::vector<int> out;
  for (uint16_t q : periods) out.push_back(p.step(q));
  return out;
}

// --- 0: arpeggio ---

TEST(Arpeggio, CyclesBaseNoteXAndY) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0, 0x37};  // note 12: +3 is 360, +7 is 285
  Player p(w);
  p.first_row();
  EXPECT_EQ(ticks(p, 6, kStep), steps_of_periods(p, {428, 360, 285, 428, 360, 285}));
  EXPECT_EQ(p.ch(0).period, 428);
}

// The slide skips the row's first tick: 428 - 5 * 8 = 388, which is no table period. The arpeggio
// then counts from 381, the next shorter one: x = 0 gives 381, y = 1 gives 360, and tick 3 returns
// to the exact 388.
TEST(Arpeggio, StartsFromTheNextShorterTablePeriod) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 1, 0x08};  // slides to 388
  w.cell(0, 1, 0) = {0, 0, 0, 0x01};
  Player p(w);
  p.first_row();
  p.tick(6);
  EXPECT_EQ(p.ch(0).period, 388);
  EXPECT_EQ(ticks(p, 4, kStep), steps_of_periods(p, {388, 381, 360, 388}));
}

// Each finetune row holds 48 entries and the rows follow one another, so entry 40 + 15 = 55 lands
// on 55 - 48 = 7 of the next row. Finetune 15 is the last row, where 47 + 15 would read past the
// table, so the lookup has to stop at its last entry.
TEST(Arpeggio, RunsIntoTheNextFinetuneRowButNotOffTheTable) {
  ModuleWriter w;
  w.sample(1) = {.words = 500};
  w.sample(2) = {.words = 500, .finetune = 15};
  w.cell(0, 0, 0) = {85, 1, 0, 0xF0};  // note 40 + 15: entry 7 of finetune +1
  w.cell(0, 0, 1) = {56, 2, 0, 0xF0};  // note 47 of finetune -1 + 15: the table's last entry
  Player p(w);
  p.first_row();
  p.tick();
  EXPECT_EQ(p.ch(0).step, p.step(567));
  EXPECT_EQ(p.ch(1).period, 57);
  EXPECT_EQ(p.ch(1).step, p.step(57));
}

// The lookup seeks a note no longer than the current period. With period 54 and a row ending at 56
// it finds none, so ticks 1 and 2 must leave the step alone.
TEST(Arpeggio, APeriodBelowEveryNoteOfTheRowKeepsTheStep) {
  ModuleWriter w;
  w.sample(1) = {.words = 500, .finetune = 5};
  w.cell(0, 0, 0) = {55, 1, 0, 0};      // the last note of finetune +5: period 54
  w.cell(0, 1, 0) = {0, 0, 0xE, 0x50};  // finetune 0, whose last note is 56
  w.cell(0, 2, 0) = {0, 0, 0, 0x37};
  Player p(w);
  p.first_row();
  EXPECT_EQ(p.ch(0).period, 54);
  p.tick(12);
  // A marker no calculation here would give, set after the row's first tick has done its work. It
  // survives until tick 3, the base note's turn, which computes the step from the period again.
  p.ch(0).step = 1234;
  EXPECT_EQ(ticks(p, 4, kStep), (std::vector<int>{1234, 1234, 1234, p.step(54)}));
}

// --- 1, 2, E1, E2: portamento up and down ---

TEST(Portamento, ClampsAt113And856) {
  // Slides run from the second tick on: 428 - 255 = 173, then the next one would pass 113 and is
  // held there; upwards 428 + 255 = 683, then 856. The fine slides E1 and E2 act once, on the
  // first tick, so their lists start with the changed period and stay flat.
  struct Case {
    Cell cell;
    uint8_t finetune;
    std::vector<int> periods;
  } cases[] = {
      {{428, 1, 1, 0xFF}, 0, {428, 173, 113, 113}}, {{428, 1, 2, 0xFF}, 0, {428, 683, 856, 856}},
      {{856, 1, 2, 0x01}, 8, {907, 856, 856}},  // a note above 856 jumps down to it
      {{428, 1, 0xE, 0x12}, 0, {426, 426, 426}},    {{428, 1, 0xE, 0x22}, 0, {430, 430, 430}},
      {{120, 1, 0xE, 0x1F}, 0, {113, 113}},
  };
  for (const Case& c : cases) {
    ModuleWriter w;
    w.sample(1) = {.words = 500, .finetune = c.finetune};
    w.cell(0, 0, 0) = c.cell;
    Player p(w);
    p.first_row();
    EXPECT_EQ(ticks(p, static_cast<int>(c.periods.size()), kPeriod), c.periods)
        << int{c.cell.effect} << " " << int{c.cell.parameter};
    // A slide that moved the period without refreshing the step would pass the check above and
    // still sound wrong.
    EXPECT_EQ(p.ch(0).step, p.step(p.ch(0).period));
  }
}

// EE2 on channel 1 repeats the whole row twice, so it runs 3 * 6 = 18 ticks. Each repeat has a
// tick 0 of its own, and the fine slide on channel 0 takes another 2 off the period there.
TEST(Portamento, FineSlidesActAgainOnEveryDelayRepeat) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0xE, 0x12};
  w.cell(0, 0, 1) = {0, 0, 0xE, 0xE2};
  Player p(w);
  p.first_row();
  std::vector<int> at_row_start;
  for (int i = 0; i < 18; ++i) {
    if (p.engine.state.tick == 0) at_row_start.push_back(p.ch(0).period);
    p.tick();
  }
  EXPECT_EQ(at_row_start, (std::vector<int>{426, 424, 422}));
}

// --- 3, 5: tone portamento ---

TEST(TonePortamento, SlidesToTheTargetAndStops) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  w.cell(0, 1, 0) = {381, 0, 3, 0x05};
  w.cell(0, 2, 0) = {0, 0, 3, 0x00};  // slides on with speed 5
  w.cell(0, 3, 0) = {428, 0, 3, 0x08};
  Player p(w);
  p.first_row();
  p.tick(6);
  EXPECT_EQ(p.ch(0).portamento_target, 381);
  // Direction 1 slides to shorter periods, 0 to longer ones, as the last row shows.
  EXPECT_EQ(p.ch(0).portamento_direction, 1);
  EXPECT_EQ(ticks(p, 6, kPeriod), (std::vector<int>{428, 423, 418, 413, 408, 403}));
  p.tick();
  // Row 2's first tick does not slide, hence 403 again. The fifth slide would reach 378 and is
  // held at 381; arriving clears the target, which ends the slide.
  EXPECT_EQ(ticks(p, 6, kPeriod), (std::vector<int>{403, 398, 393, 388, 383, 381}));
  EXPECT_EQ(p.ch(0).portamento_target, 0);
  EXPECT_EQ(p.ch(0).step, p.step(381));
  p.tick();
  EXPECT_EQ(p.ch(0).portamento_direction, 0);
  EXPECT_EQ(ticks(p, 6, kPeriod), (std::vector<int>{381, 389, 397, 405, 413, 421}));
}

TEST(TonePortamento, WithoutATargetNothingMoves) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  w.cell(0, 1, 0) = {0, 0, 3, 0x10};
  Player p(w);
  p.first_row();
  p.tick(6);
  p.ch(0).step = 1234;
  p.tick(5);
  EXPECT_EQ(p.ch(0).period, 428);
  EXPECT_EQ(p.ch(0).step, 1234);  // not even recomputed
}

// With glissando on, the period still slides by 4 a tick while the step is taken from a table
// note. The two are collected side by side because they part company: period 424 is heard as 404.
TEST(TonePortamento, GlissandoSoundsInSemitones) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0xE, 0x31};
  w.cell(0, 1, 0) = {381, 0, 3, 0x04};
  w.cell(0, 2, 0) = {0, 0, 3, 0x00};
  Player p(w);
  p.first_row();
  p.tick(6);
  std::vector<int> periods, steps;
  for (int i = 0; i < 9; ++i) {
    periods.push_back(p.ch(0).period);
    steps.push_back(p.ch(0).step);
    p.tick();
  }
  EXPECT_EQ(periods, (std::vector<int>{428, 424, 420, 416, 412, 408, 408, 404, 400}));
  // 424 down to 404 are all heard as the note 404, 400 as 381. The first tick of a row takes
  // the exact period.
  EXPECT_EQ(steps, steps_of_periods(p, {428, 404, 404, 404, 404, 404, 408, 404, 381}));
}

// Effect 5 reads its parameter as a volume slide, so 0x02 must not replace the speed of 3. Row 1
// brings the period to 428 - 5 * 3 = 413, row 2 to 398, while the volume falls from 40 by 5 * 2 to
// 30.
TEST(TonePortamento, AndVolumeSlideUsesTheRememberedSpeed) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  w.cell(0, 1, 0) = {404, 0, 3, 0x03};
  w.cell(0, 2, 0) = {381, 0, 5, 0x02};
  Player p(w);
  p.first_row();
  p.tick(12);
  EXPECT_EQ(p.ch(0).period, 413);
  EXPECT_EQ(ticks(p, 6, kPeriod), (std::vector<int>{413, 410, 407, 404, 401, 398}));
  EXPECT_EQ(p.ch(0).volume, 30);
  EXPECT_EQ(p.ch(0).output_volume, 30);
}

// Finetune 8 stands for -8. The note 1000 is above the whole row and resolves to entry 0, period
// 907; from 856 that means sliding to longer periods, and one tick gives 856 + 16 = 872.
TEST(TonePortamento, ANegativeFinetuneTargetStaysOnTheRowsFirstNote) {
  ModuleWriter w;
  w.sample(1) = {.words = 500, .finetune = 8};
  w.cell(0, 0, 0) = {808, 1, 0, 0};      // plays 856, entry 1 of finetune -8
  w.cell(0, 1, 0) = {1000, 0, 3, 0x10};  // entry 0: there is no lower note to aim at
  Player p(w);
  p.first_row();
  p.tick(6);
  EXPECT_EQ(p.ch(0).portamento_target, 907);
  EXPECT_EQ(p.ch(0).portamento_direction, 0);
  p.tick();
  EXPECT_EQ(p.ch(0).period, 872);
}

// No note is as short as 40, so the target becomes the row's last one. The first slide, 60 - 255,
// goes below zero and must still be caught at 56.
TEST(TonePortamento, TargetOfAPeriodBelowEveryNote) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {60, 1, 0, 0};
  w.cell(0, 1, 0) = {40, 0, 3, 0xFF};
  Player p(w);
  p.first_row();
  p.tick(7);
  EXPECT_EQ(p.ch(0).period, 56);  // the row's last note
}

// --- 4, 6: vibrato; 7: tremolo ---

TEST(Vibrato, DeepensThePitchInThePositiveHalf) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 4, 0x48};
  w.cell(0, 1, 0) = {0, 0, 4, 0x04};  // x = 0 keeps the speed, takes depth 4
  w.cell(0, 2, 0) = {0, 0, 6, 0x01};  // from memory, with a volume slide
  Player p(w);
  p.first_row();
  // Speed 4 moves the phase by 16 a tick, and depth 8 scales the sine by 8 / 128: at phase 16 that
  // is 97 * 8 / 128 = 6, so 434. The first vibrato tick still uses phase 0, and five of them end
  // at 80.
  EXPECT_EQ(ticks(p, 6, kStep), steps_of_periods(p, {428, 428, 434, 439, 442, 443}));
  EXPECT_EQ(p.ch(0).vibrato_position, 80);
  p.tick();
  EXPECT_EQ(p.ch(0).step, p.step(428));  // the first tick takes the period as it is
  p.tick();
  EXPECT_EQ(p.ch(0).vibrato_command, 0x44);
  EXPECT_EQ(p.ch(0).step, p.step(uint16_t{428 + 4 * 235 / 128}));
  p.tick(5);
  p.tick();
  EXPECT_EQ(p.ch(0).vibrato_command, 0x44);
  EXPECT_EQ(p.ch(0).volume, 39);
  EXPECT_EQ(p.ch(0).period, 428);
}

// Phase 0 counts as the negative half. The sine is 0 there, but the other shapes have their full
// size, 255 * 8 / 128 = 15, so they give 428 - 15 = 413. At phase 16 the ramp has only reached 32,
// which adds 2, while the square adds 15.
TEST(Vibrato, Waveforms) {
  struct Case {
    uint8_t wave;
    std::vector<uint16_t> periods;  // at phase 0 (negative half) and 16 (positive)
  } cases[] = {{0, {428, 434}}, {1, {413, 430}}, {2, {413, 443}}, {3, {413, 443}}};
  for (const Case& c : cases) {
    ModuleWriter w = with_sample();
    w.cell(0, 0, 0) = {0, 0, 0xE, static_cast<uint8_t>(0x40 | c.wave)};
    w.cell(0, 1, 0) = {428, 1, 4, 0x48};
    Player p(w);
    p.first_row();
    p.tick(7);
    int first = p.ch(0).step;
    p.tick();
    EXPECT_EQ((std::vector<int>{first, p.ch(0).step}), steps_of_periods(p, c.periods))
        << int{c.wave};
  }
}

// Bit 0x04 of the wave control makes a new note start the phase at 0. Without it the 5 * 16 = 80
// from row 1 carries over into row 2.
TEST(Vibrato, NewNotesResetThePhaseOnlyWhenAsked) {
  for (uint8_t control : {uint8_t{0x00}, uint8_t{0x04}}) {
    ModuleWriter w = with_sample();
    w.cell(0, 0, 0) = {0, 0, 0xE, static_cast<uint8_t>(0x40 | control)};
    w.cell(0, 1, 0) = {428, 1, 4, 0x48};
    w.cell(0, 2, 0) = {428, 1, 0, 0};
    Player p(w);
    p.first_row();
    p.tick(12);
    EXPECT_EQ(p.ch(0).vibrato_position, control ? 0 : 80) << int{control};
  }
}

// The sine is scaled by depth / 64 here, twice the vibrato's factor: 97 * 8 / 64 = 12 gives 28,
// and the peak, 255 * 8 / 64 = 31, gives 9. The channel's own volume and pitch must stay
// untouched.
TEST(Tremolo, LowersTheVolumeHeardInThePositiveHalf) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 7, 0x48};
  Player p(w);
  p.first_row();
  EXPECT_EQ(ticks(p, 6, kOutput), (std::vector<int>{40, 40, 28, 18, 11, 9}));
  EXPECT_EQ(p.ch(0).volume, 40);
  EXPECT_EQ(p.ch(0).step, p.step(428));
}

// The square wave swings by 31 both ways. At phase 0 it raises the volume: 60 + 31 is held at 64,
// 10 + 31 is 41. A tick later it lowers it: 60 - 31 is 29, and 10 - 31 is held at 0.
TEST(Tremolo, ClampsTheVolumeHeard) {
  ModuleWriter w;
  w.sample(1) = {.words = 500, .volume = 60};
  w.sample(2) = {.words = 500, .volume = 10};
  for (int k = 0; k < 2; ++k) {
    w.cell(0, 0, k) = {428, static_cast<uint8_t>(k + 1), 0xE, 0x72};  // square wave
    w.cell(0, 1, k) = {0, 0, 7, 0x48};
  }
  Player p(w);
  p.first_row();
  p.tick(7);
  EXPECT_EQ(p.ch(0).output_volume, 64);
  EXPECT_EQ(p.ch(1).output_volume, 41);
  p.tick();
  EXPECT_EQ(p.ch(0).output_volume, 29);
  EXPECT_EQ(p.ch(1).output_volume, 0);
}

// --- 10, 12, EA, EB, EC: volume ---

TEST(Volume, SlidesAndSets) {
  struct Case {
    Cell cell;
    std::vector<int> volumes;
  } cases[] = {
      {{428, 1, 0xA, 0x84}, {40, 48, 56, 64, 64, 64}},  // x wins, y ignored
      {{428, 1, 0xA, 0x0F}, {40, 25, 10, 0, 0, 0}},
      {{428, 1, 0xC, 0x50}, {64, 64}},
      {{428, 1, 0xC, 0x20}, {32, 32}},
      {{428, 1, 0xE, 0xA5}, {45, 45, 45}},
      {{428, 1, 0xE, 0xAF}, {55, 55}},
      {{428, 1, 0xE, 0xB5}, {35, 35, 35}},
      {{428, 1, 0xE, 0xC0}, {0, 0}},
      {{428, 1, 0xE, 0xC3}, {40, 40, 40, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ModuleWriter w = with_sample();
    w.cell(0, 0, 0) = c.cell;
    Player p(w);
    p.first_row();
    int n = static_cast<int>(c.volumes.size());
    EXPECT_EQ(ticks(p, n, kVolume), c.volumes)
        << int{c.cell.effect} << " " << int{c.cell.parameter};
    // Reading the volumes used up the ticks, so the song is started over to follow the output
    // volume through the same row.
    SequencerReset(p.engine);
    p.first_row();
    EXPECT_EQ(ticks(p, n, kOutput), c.volumes)
        << int{c.cell.effect} << " " << int{c.cell.parameter};
  }
}

// At speed 3 the row has ticks 0 to 2, so the cut at tick 3 never comes due. The fourth value
// already belongs to the next row.
TEST(Volume, NoteCutAtSpeed3NeverActsOnTick3) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 0xE, 0xC3};
  w.cell(0, 0, 1) = {0, 0, 0xF, 3};
  Player p(w);
  p.first_row();
  EXPECT_EQ(ticks(p, 4, kVolume), (std::vector<int>{40, 40, 40, 40}));
}

// The vibrato leaves the step at period 443, and effect C does not recompute it, so the offset is
// heard all through row 1. The empty row 2 sets the step from the period again on its first tick.
TEST(Volume, APitchOffsetStaysThroughARowOfVolumeEffects) {
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {428, 1, 4, 0x48};
  w.cell(0, 1, 0) = {0, 0, 0xC, 0x20};
  w.cell(0, 2, 0) = {0, 0, 0, 0};
  Player p(w);
  p.first_row();
  p.tick(5);
  p.tick();
  EXPECT_EQ(ticks(p, 6, kStep), std::vector<int>(6, p.step(443)));
  p.tick();
  EXPECT_EQ(ticks(p, 2, kStep), steps_of_periods(p, {428, 428}));
}

// --- 9: sample offset ---

TEST(SampleOffset, MovesThePositionOrEndsThePass) {
  ModuleWriter w = with_sample();
  w.sample(2) = {.words = 500, .loop_start_words = 100, .loop_length_words = 100};
  w.cell(0, 0, 0) = {428, 1, 9, 0x02};
  w.cell(0, 1, 0) = {428, 0, 9, 0x00};  // the memory
  w.cell(0, 2, 0) = {0, 0, 9, 0x01};    // no note: the sound that plays
  w.cell(0, 3, 0) = {428, 0, 9, 0x04};  // beyond the end
  w.cell(0, 0, 1) = {428, 2, 9, 0x04};  // beyond the end of a looped sample
  Player p(w);
  p.first_row();
  // Offsets count in units of 256 bytes: 2 * 256 = 512. The samples are 500 words, 1,000 bytes, so
  // parameter 4, at 1,024, lies past the end and leaves an empty pass.
  EXPECT_EQ(p.ch(0).position, 512);
  EXPECT_EQ(p.ch(1).end, 0);
  EXPECT_EQ(p.ch(1).loop_end, 400);  // the mixer goes on from the loop
  p.tick(6);
  EXPECT_EQ(p.ch(0).position, 512);
  // Moves the sound on by hand, so that 256 afterwards proves the offset was applied without a
  // note.
  p.ch(0).position = 700;
  p.tick(6);
  EXPECT_EQ(p.ch(0).position, 256);
  EXPECT_EQ(p.ch(0).end, 1000);
  p.tick(6);
  EXPECT_EQ(p.ch(0).position, 0);
  EXPECT_EQ(p.ch(0).end, 0);
  EXPECT_NE(p.ch(0).sample, 0);  // the mixer silences it at once
}

// --- 15: speed and tempo ---

TEST(SpeedAndTempo, ParameterRanges) {
  // Parameters below 0x20 set the speed, except 0, which changes nothing; from 0x20 on they set
  // the tempo. The divisor is the number of clock interrupts per tick, so it shrinks as the tempo
  // grows.
  struct Case {
    uint8_t parameter, speed, divisor;
  } cases[] = {{0x00, 6, 20}, {0x01, 1, 20}, {0x1F, 31, 20}, {0x20, 6, 34},
               {0x64, 6, 22}, {0x7D, 6, 20}, {0x96, 6, 18},  {0xFF, 6, 12}};
  for (const Case& c : cases) {
    ModuleWriter w = with_sample();
    w.cell(0, 0, 2) = {0, 0, 0xF, c.parameter};
    Player p(w);
    // A known starting divisor, so that the speed cases can show they leave it alone.
    p.engine.state.tick_divisor = 20;
    p.first_row();
    EXPECT_EQ(p.engine.state.speed, c.speed) << int{c.parameter};
    EXPECT_EQ(p.engine.state.tick_divisor, c.divisor) << int{c.parameter};
  }
}

// --- E3, E4, E5, E7: settings ---

TEST(Extended, SettingsTakeTheirNibble) {
  // One byte holds both waveforms: E4 writes the low nibble and E7 the high one, and each must
  // keep the other's. So 0x07 becomes 0x57, then 0x5C.
  ModuleWriter w = with_sample();
  w.cell(0, 0, 0) = {0, 0, 0xE, 0x47};
  w.cell(0, 1, 0) = {0, 0, 0xE, 0x75};
  w.cell(0, 2, 0) = {0, 0, 0xE, 0x4C};
  w.cell(0, 3, 0) = {428, 1, 0xE, 0x51};  // finetune before the note
  w.cell(0, 4, 0) = {0, 0, 0xE, 0x3F};
  Player p(w);
  p.first_row();
  EXPECT_EQ(p.ch(0).wave_control, 0x07);
  p.tick(6);
  EXPECT_EQ(p.ch(0).wave_control, 0x57);
  p.tick(6);
  EXPECT_EQ(p.ch(0).wave_control, 0x5C);
  p.tick(6);
  EXPECT_EQ(p.ch(0).finetune, 1);
  // 425 rather than 428 shows that the finetune was in force before the period was looked up.
  EXPECT_EQ(p.ch(0).period, 425);
  p.tick(6);
  EXPECT_EQ(p.ch(0).glissando, 15);
}

// --- E9: retrigger; ED: note delay ---

TEST(Retrigger, RestartsOnMultiplesOfY) {
  ModuleWriter w = with_sample();
  w.sample(2) = {.words = 500, .loop_start_words = 100, .loop_length_words = 100};
  w.cell(0, 0, 0) = {428, 2, 0, 0};
  w.cell(0, 1, 0) = {0, 1, 0xE, 0x93};  // the new sample's loop, the old sound's data
  Player p(w);
  p.first_row();
  p.tick(5);
  uint16_t playing = p.ch(0).sample;
  std::vector<int> positions;
  for (int i = 0; i < 6; ++i) {
    p.ch(0).position = 700;  // as the mixer would have moved it
    p.tick();
    positions.push_back(p.ch(0).position);
  }
  // Tick 0 counts as a multiple of 3, so the sound restarts on ticks 0 and 3 even though the row
  // has no note.
  EXPECT_EQ(positions, (std::vector<int>{0, 700, 700, 0, 700, 700}));
  EXPECT_EQ(p.ch(0).sample, playing);
  EXPECT_EQ(p.ch(0).end, 1000);
  EXPECT_EQ(p.ch(0).loop_end, 0);
  EXPECT_EQ(p.ch(0).step, p.step(428));
}

// The row's first tick already takes over the new period, volume and loop; the sample data,
// position and end wait for tick y. Sizes are given in words and kept in bytes, so 400 words end
// at 800 and the loop ends at (100 + 50) * 2 = 300.
TEST(NoteDelay, StartsTheNoteOnTickY) {
  ModuleWriter w = with_sample();
  w.sample(2) = {.words = 400, .volume = 30, .loop_start_words = 100, .loop_length_words = 50};
  w.cell(0, 0, 0) = {856, 1, 0, 0};
  w.cell(0, 1, 0) = {404, 2, 0xE, 0xD2};
  w.cell(0, 2, 0) = {428, 1, 0xE, 0xD6};  // never: the row has six ticks
  w.cell(0, 3, 0) = {0, 0, 0xE, 0xD0};    // no note: nothing starts
  Player p(w);
  p.first_row();
  uint16_t first = p.ch(0).sample;
  p.ch(0).position = 300;
  p.tick(6);
  // Until tick 2 the old sound runs out: its pass ends at once, on to the new loop.
  EXPECT_EQ(p.ch(0).sample, first);
  EXPECT_EQ(p.ch(0).period, 404);
  EXPECT_EQ(p.ch(0).end, 300);
  EXPECT_EQ(p.ch(0).position, 300);
  EXPECT_EQ(p.ch(0).loop_start, 200);
  EXPECT_EQ(p.ch(0).volume, 30);
  p.tick();
  EXPECT_EQ(p.ch(0).sample, first);
  p.tick();
  EXPECT_EQ(p.ch(0).sample, sample_segment(p.engine.song, 2));
  EXPECT_EQ(p.ch(0).position, 0);
  EXPECT_EQ(p.ch(0).end, 800);
  EXPECT_EQ(p.ch(0).loop_end, 300);
  EXPECT_EQ(p.ch(0).step, p.step(404));

  p.tick(4);  // row 2
  EXPECT_EQ(p.ch(0).position, p.ch(0).end);
  uint16_t second = p.ch(0).sample;
  p.tick(5);
  EXPECT_EQ(p.ch(0).sample, second);
  EXPECT_EQ(p.ch(0).position, p.ch(0).end);
  // A position that differs from both 0 and the end, so a wrongly started note or a cut pass in
  // row 3 would show.
  p.ch(0).position = 55;
  p.tick();  // row 3
  EXPECT_EQ(p.ch(0).position, 55);
}

}  // namespace
}  // namespace plovika::test
