// plovika-play on the gus card, as a user runs it: 4-, 6- and 8-channel modules built
// in the test rendered at the card's own rate up to the end of their first pass, the trace of
// what the voices were told, songs that play for ever ended after one pass as on the Sound
// Blaster, and the Sound Blaster's refusal of six channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/module_writer.h"
#include "sound/gus/gus_pitch.h"
#include "tests/support/play_command.h"

namespace plovika::test {
namespace {

using test_support::line_count;
using test_support::Outcome;
using test_support::read_wav;
using test_support::run_play;
using test_support::Wav;

// One pattern at speed 1 with a tone on the last channel: the first pass is 64 ticks.
ModuleWriter quick_song(const char* tag, int channels) {
  ModuleWriter w(tag, channels);
  w.sample(1) = square_sample();
  w.cell(0, 0, 0) = {0, 0, 0xF, 0x01};
  w.cell(0, 0, channels - 1) = {428, 1};
  return w;
}

// The first tick comes on the 21st clock interrupt and its update phase five later; 64 ticks of
// 20.48 interrupts on, the update phase of the second pass's first tick ends the first.
constexpr double kQuickPassSeconds = (21 + 5 + 64 * 20.48) / 1024;

TEST(GusPlayCommand, RendersFourSixAndEightChannelsAtTheCardsRateToTheFirstPassEnd) {
  struct Case {
    const char* tag;
    int channels;
  } cases[] = {{"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}};
  for (const Case& c : cases) {
    TempModule file(quick_song(c.tag, c.channels));
    std::string wav = file.dir() + "/out.wav";
    // No --card: the gus card is the default.
    Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --wav " + wav);
    ASSERT_EQ(o.status, 0) << c.tag << ": " << o.err;
    EXPECT_TRUE(o.out.empty());
    Wav w = read_wav(wav);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.channels, 2);
    EXPECT_NEAR(w.seconds(), kQuickPassSeconds, 0.002) << c.tag;
    size_t loud = 0;
    for (int16_t s : w.samples) loud += s != 0;
    EXPECT_GT(loud, w.samples.size() * 9 / 10) << c.tag << ": the tone plays throughout";
  }
}

TEST(GusPlayCommand, TraceHasALinePerChannelAfterEachUpdatePhase) {
  TempModule file(quick_song("6CHN", 6));
  Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --trace --wav /dev/null");
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(line_count(o.out), 1 + 64 * 6);
  std::istringstream in(o.out);
  std::string header, line;
  std::getline(in, header);
  EXPECT_EQ(header, "tick\torder\trow\ttick_in_row\tchannel\tperiod\thz\tvolume\tsample\tplaying");
  GusFrequencyTable table;
  table.build();
  const uint64_t hz = (table[428] >> 1) * 44100 / 512;
  int row = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int tick, order, r, tick_in_row, channel, period, volume, sample, playing;
    uint64_t h;
    f >> tick >> order >> r >> tick_in_row >> channel >> period >> h >> volume >> sample >> playing;
    ASSERT_EQ(r, row) << line;
    EXPECT_EQ(order, 0);
    EXPECT_EQ(tick_in_row, 0) << "speed 1: every tick is a row";
    if (channel == 5) {
      EXPECT_EQ(period, 428) << line;
      EXPECT_EQ(h, hz) << line;
      EXPECT_EQ(volume, 64) << line;
      EXPECT_EQ(sample, 1) << line;
      EXPECT_EQ(playing, 1) << line;
    } else {
      EXPECT_EQ(period, 0) << line;
      EXPECT_EQ(playing, 0) << line;
    }
    if (channel == 5) ++row;
  }
}

// The rows a trace shows read, in order: the lines of channel 0 at the first tick of a row.
std::vector<std::pair<int, int>> rows_read(const std::string& trace) {
  std::vector<std::pair<int, int>> rows;
  std::istringstream in(trace);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int tick, order, row, tick_in_row, channel;
    f >> tick >> order >> row >> tick_in_row >> channel;
    if (channel == 0 && tick_in_row == 0) rows.emplace_back(order, row);
  }
  return rows;
}

struct Placed {
  int pattern, row, channel;
  Cell cell;
};

// Songs whose play never ends, at speed 1 with a tone, play the same pass on both cards: order
// jumps that cycle end after one pass without a word; two pattern loop ends that share a
// channel's counter loop for ever, which the player says.
TEST(GusPlayCommand, SongsThatNeverEndStopAfterOnePassOnBothCards) {
  const Cell b00{0, 0, 0xB, 0x00}, b01{0, 0, 0xB, 0x01}, d32{0, 0, 0xD, 0x32};
  const Cell loop_start{0, 0, 0xE, 0x60}, loop_end{0, 0, 0xE, 0x61};
  const std::string loops_for_ever = "the song loops for ever";
  struct Pass {
    size_t rows;               // read in the pass
    std::pair<int, int> last;  // the last row read: position and row
    std::string line;          // what stderr holds; empty for nothing
  };
  struct Case {
    const char* name;
    int positions;
    std::vector<Placed> cells;
    Pass pass;
  } cases[] = {
      {"B00 on row 10", 1, {{0, 10, 1, b00}}, {11, {0, 10}, ""}},
      {"B01 at position 2", 3, {{2, 0, 1, b01}}, {129, {2, 0}, ""}},
      {"D32 into a B00", 2, {{0, 5, 1, d32}, {1, 40, 1, b00}}, {15, {1, 40}, ""}},
      {"E61 on rows 1 and 3",
       1,
       {{0, 1, 1, loop_end}, {0, 3, 1, loop_end}},
       {6, {0, 3}, loops_for_ever}},
      // Rows 0 to 4, 2 to 4 again, 5 and 6.
      {"E60 and E61 with B00",
       1,
       {{0, 2, 1, loop_start}, {0, 4, 1, loop_end}, {0, 6, 1, b00}},
       {10, {0, 6}, ""}},
  };
  for (const Case& c : cases) {
    ModuleWriter w;
    w.song_length = static_cast<uint8_t>(c.positions);
    for (int p = 0; p < c.positions; ++p) w.orders[p] = static_cast<uint8_t>(p);
    w.sample(1) = square_sample();
    w.cell(0, 0, 0) = {428, 1};
    w.cell(0, 0, 3) = {0, 0, 0xF, 0x01};
    for (const Placed& p : c.cells) w.cell(p.pattern, p.row, p.channel) = p.cell;
    TempModule file(w);
    const Pass& pass = c.pass;
    for (const char* card : {"sbpro", "gus"}) {
      SCOPED_TRACE(std::string(c.name) + " on " + card);
      Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --card " + card +
                                           " --trace --wav /dev/null");
      EXPECT_EQ(o.status, 0) << o.err;
      const std::vector<std::pair<int, int>> rows = rows_read(o.out);
      ASSERT_FALSE(rows.empty()) << o.err;
      EXPECT_EQ(rows.size(), pass.rows);
      EXPECT_EQ(rows.back(), pass.last);
      if (pass.line.empty()) {
        EXPECT_EQ(o.err, "");
      } else {
        EXPECT_EQ(line_count(o.err), 1) << o.err;
        EXPECT_NE(o.err.find(pass.line), std::string::npos) << o.err;
      }
    }
  }
}

// A one-shot sine that ends on its peak, on rows 0 and 2 at speed 6, period 428 (about 0.19
// bytes an update): the chip holds the end until the ramp-down before the second note takes it
// away, in steps near those of the playing sine, not one drop to 0.
TEST(GusPlayCommand, AOneShotEndHoldsUntilTheRampBeforeTheNextNote) {
  SampleSpec sine{.words = 137, .volume = 64};
  for (int i = 0; i < 2 * 137; ++i) {
    sine.data.push_back(static_cast<uint8_t>(std::lround(100 * std::sin(i * M_PI / 32))));
  }
  ModuleWriter w;
  w.sample(1) = sine;
  w.cell(0, 0, 0) = {428, 1};
  w.cell(0, 2, 0) = {428, 1};
  w.cell(0, 3, 1) = {0, 0, 0xD, 0x00};
  TempModule file(w);
  const std::string wav = file.dir() + "/out.wav";
  Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --wav " + wav);
  ASSERT_EQ(o.status, 0) << o.err;
  const Wav out = read_wav(wav);
  std::vector<int> left;
  for (size_t i = 0; i < out.samples.size(); i += 2) left.push_back(out.samples[i]);
  size_t onset = 0;
  while (onset < left.size() && std::abs(left[onset]) < 100) ++onset;
  // The sample plays for 274 / 8,363 s, 33 ms; the second note starts 240 ms after the first.
  const auto frame = [&](double seconds) { return onset + static_cast<size_t>(seconds * 44100); };
  ASSERT_LT(frame(0.3), left.size());
  auto largest_step = [&](size_t from, size_t to) {
    int largest = 0;
    for (size_t i = from + 1; i < to; ++i) {
      largest = std::max(largest, std::abs(left[i] - left[i - 1]));
    }
    return largest;
  };
  const int playing = largest_step(frame(0.002), frame(0.030));
  const int at_the_end = largest_step(frame(0.030), frame(0.300));
  EXPECT_GT(std::abs(left[frame(0.1)]), 5000) << "the end holds";
  EXPECT_LT(at_the_end, 10 * playing) << playing << " while it played";
}

// The order positions in the order they were played.
std::vector<int> positions_read(const std::string& trace) {
  std::vector<int> positions;
  for (const auto& [order, row] : rows_read(trace)) {
    if (positions.empty() || positions.back() != order) positions.push_back(order);
  }
  return positions;
}

std::vector<int> positions_up_to(int end) {
  std::vector<int> v(static_cast<size_t>(end));
  for (int i = 0; i < end; ++i) v[static_cast<size_t>(i)] = i;
  return v;
}

// Song lengths and restart bytes at and past the order table's 128 positions, and a jump past
// it (BFE, to position 254): both cards take the same decision and play the same positions in
// their first pass. Every position plays two rows (D00 on row 1) at speed 1; position 1 of the
// songs with the jump plays pattern 1, which holds it. The positions count round the table, the
// restart byte is never used, and a song of length 0 plays its first position once.
TEST(GusPlayCommand, SongLengthsAndJumpsPastTheOrderTablePlayAlikeOnBothCards) {
  const std::vector<int> jumped = {0, 1, 126, 127};
  struct Case {
    bool jump;
    int length, restart;
    std::vector<int> positions;
  } cases[] = {
      {false, 0, 0, {0}},
      {false, 1, 0, {0}},
      {false, 127, 0, positions_up_to(127)},
      {false, 128, 0, positions_up_to(128)},
      {false, 129, 0, positions_up_to(128)},
      {false, 255, 0, positions_up_to(128)},
      {true, 0, 0, {0}},
      {true, 1, 0, {0}},
      {true, 127, 0, {0, 1, 126}},
      {true, 128, 0, jumped},
      {true, 129, 0, jumped},
      {true, 255, 0, jumped},
      {false, 3, 127, {0, 1, 2}},
      {false, 3, 128, {0, 1, 2}},
      {false, 3, 255, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    ModuleWriter w;
    w.song_length = static_cast<uint8_t>(c.length);
    w.restart = static_cast<uint8_t>(c.restart);
    w.sample(1) = square_sample();
    for (int p = 0; p < 2; ++p) {
      w.cell(p, 0, 0) = {428, 1};
      w.cell(p, 1, 1) = {0, 0, 0xD, 0x00};
      w.cell(p, 0, 3) = {0, 0, 0xF, 0x01};
    }
    if (c.jump) {
      w.orders[1] = 1;
      w.cell(1, 1, 1) = {0, 0, 0xB, 0xFE};
    }
    TempModule file(w);
    for (const char* card : {"sbpro", "gus"}) {
      SCOPED_TRACE(std::string(card) + ": length " + std::to_string(c.length) + ", restart " +
                   std::to_string(c.restart) + (c.jump ? ", BFE at position 1" : ""));
      Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --card " + card +
                                           " --trace --wav /dev/null");
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(positions_read(o.out), c.positions);
    }
  }
}

TEST(GusPlayCommand, TheSoundBlasterRefusesSixChannelsAndSaysWhoPlaysThem) {
  TempModule file(quick_song("6CHN", 6));
  std::string song = file.dir() + "/" + file.name();
  for (const char* card : {"sbpro", "sb"}) {
    Outcome o = run_play(file.dir(), song + " --card " + card + " --wav " + file.dir() + "/x.wav");
    EXPECT_EQ(o.status, 1) << card;
    EXPECT_EQ(line_count(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("6-channel"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--card gus"), std::string::npos) << o.err;
  }
  Outcome unknown = run_play(file.dir(), song + " --card gus --wav " + file.dir() + "/x.wav");
  EXPECT_EQ(unknown.status, 0) << unknown.err;
}

TEST(GusPlayCommand, HelpSaysTheGusCardIsTheDefault) {
  // A folder of its own: another test's output in a shared one could stand in for this one's.
  TempModule file(std::vector<uint8_t>{});
  Outcome o = run_play(file.dir(), "--help");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("gus (the default)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("44,100 Hz"), std::string::npos);
}

}  // namespace
}  // namespace plovika::test
