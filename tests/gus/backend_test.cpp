// The gus back-end end to end: a module built in the test played through the sound
// system on the emulated gus card and measured in the PCM the host receives (pitch, row timing,
// note starts), and the song as a watcher sees it after every update phase, down to what the check
// for songs that loop for ever reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sound/gus/gus_pitch.h"
#include "sound/song_repeat.h"
#include "sound/trace.h"
#include "tests/gus/backend_rig.h"

namespace plovika::test {
namespace {

using sbtest::crossing_rate;
using sbtest::first_sound;

constexpr double kAmigaClock = 3579364;

TEST(GusBackend, NoteComesOutAtThePitchOfItsFrequencyValue) {
  // The Sound Blaster's end-to-end fixture: a long square wave of 32 bytes per period.
  ModuleWriter w;
  w.sample(1) = square_sample(32000, false);
  w.cell(0, 0, 0) = {428, 1};
  GusRig rig(w);
  rig.play(2.5);
  GusFrequencyTable table;
  table.build();
  // The chip steps by bits 15-1 of the value, in 1/512 byte, at every update.
  double expected = (table[428] >> 1) / 512.0 * rig.rate() / 32;
  std::vector<int16_t> left = rig.side(0);
  size_t from = first_sound(left);
  ASSERT_LT(from, left.size());
  double measured = crossing_rate(left, from + 1000, static_cast<size_t>(rig.rate()), rig.rate());
  EXPECT_NEAR(measured, expected, expected * 0.002);
  EXPECT_NEAR(measured, kAmigaClock / 428 / 32, kAmigaClock / 428 / 32 * 0.005)
      << "the Amiga's pitch of period 428";
}

TEST(GusBackend, RowsStartAt50TicksPerSecond) {
  // A short click on every row of channel 1 (panned right) at speed 6.
  ModuleWriter w;
  SampleSpec click{.words = 50, .volume = 64};
  click.data.assign(100, 100);
  w.sample(1) = click;
  for (int row = 0; row < 64; ++row) w.cell(0, row, 1) = {428, 1};
  GusRig rig(w);
  rig.play(3.0);
  std::vector<int16_t> right = rig.side(1);
  // The click's end holds until the next row's ramp takes it down: a row starts where the
  // sound rises through half its height.
  const int16_t half = *std::max_element(right.begin(), right.end()) / 2;
  std::vector<size_t> onsets;
  for (size_t i = 1; i < right.size(); ++i) {
    if (right[i] >= half && right[i - 1] < half) onsets.push_back(i);
  }
  ASSERT_GE(onsets.size(), 21u);
  const double row_seconds = 6 / 50.0;
  double spanned = static_cast<double>(onsets[20] - onsets[0]) / rig.rate();
  EXPECT_NEAR(spanned / 20, row_seconds, 0.0001);
  for (size_t k = 1; k < onsets.size(); ++k) {
    double gap = static_cast<double>(onsets[k] - onsets[k - 1]) / rig.rate();
    EXPECT_NEAR(gap, row_seconds, 0.0011) << k;  // ticks fall on the 1024 Hz clock's interrupts
  }
}

TEST(GusBackend, NoteStartsRampInsteadOfClicking) {
  // A flat looped sample restarted on every row: only the volume moves, so any jump between
  // two frames is the voice's level stepping.
  ModuleWriter w;
  SampleSpec flat{.words = 32, .volume = 64, .loop_start_words = 0, .loop_length_words = 32};
  flat.data.assign(64, 100);
  w.sample(1) = flat;
  for (int row = 0; row < 64; ++row) w.cell(0, row, 0) = {428, 1};
  GusRig rig(w);
  rig.play(2.0);
  std::vector<int16_t> left = rig.side(0);
  int plateau = 0, jump = 0;
  for (size_t i = 1; i < left.size(); ++i) {
    plateau = std::max(plateau, std::abs(int{left[i]}));
    jump = std::max(jump, std::abs(left[i] - left[i - 1]));
  }
  ASSERT_GT(plateau, 1000);
  EXPECT_LT(jump, plateau / 4) << "a restart without its ramp steps by the whole plateau";
}

// What a watcher saw after each update phase.
struct Seen {
  SongPosition at;
  std::vector<ChannelView> channels;
  std::vector<VoiceView> voices;
};

std::vector<Seen> watch_ticks(GusRig& rig, int ticks) {
  std::vector<Seen> seen;
  SongWatch& song = rig.song();
  song.set_after_tick([&] {
    Seen s{song.position(), {}, {}};
    for (int k = 0; k < song.channel_count(); ++k) {
      s.channels.push_back(song.channel(k));
      s.voices.push_back(song.voice(k));
    }
    seen.push_back(s);
  });
  rig.start();
  while (static_cast<int>(seen.size()) < ticks) rig.m.advance(kSecond / 100);
  song.set_after_tick({});
  return seen;
}

TEST(GusBackend, TheWatcherSeesWhatTheVoicesWereTold) {
  ModuleWriter w;
  w.song_length = 2;
  w.orders[1] = 1;
  w.sample(1) = {.words = 500, .volume = 64};  // 1,000 bytes, played once
  w.sample(2) = square_sample();
  w.cell(0, 0, 0) = {856, 1};             // frequency value 97: bit 0 is dropped
  w.cell(0, 0, 1) = {428, 2, 0xE, 0x92};  // restarts on ticks 2 and 4 of its row
  w.cell(0, 0, 2) = {0, 2, 0xC, 20};      // a sample without a note
  w.cell(0, 1, 3) = {0, 0, 0xD, 0x03};    // position 1 from row 3
  GusRig rig(w);
  std::vector<Seen> seen = watch_ticks(rig, 50);
  GusFrequencyTable table;
  table.build();

  const ChannelView& first = seen[0].channels[0];
  EXPECT_EQ(first.period, 856);
  EXPECT_EQ(seen[0].voices[0].hz, 97 / 2 * 44100 / 512) << "the register as the chip reads it";
  EXPECT_EQ(first.volume, 64);
  EXPECT_EQ(first.sample, 1);
  EXPECT_TRUE(seen[0].voices[0].playing);
  EXPECT_EQ(seen[0].channels[2].volume, 20);
  // A first sample without a note starts its voice at its beginning, but with no note to give it
  // a frequency the voice runs without moving.
  EXPECT_TRUE(seen[0].voices[2].playing);
  EXPECT_EQ(seen[0].voices[2].hz, 0u);
  EXPECT_EQ(seen[0].channels[3].sample, 0);

  // 1,000 bytes at 4,134 bytes a second end within the row: the voice stops, its sample stays.
  EXPECT_FALSE(seen[20].voices[0].playing);
  EXPECT_EQ(seen[20].voices[0].hz, 0u);
  EXPECT_EQ(seen[20].channels[0].sample, 1);

  const uint8_t song_ticks[] = {0, 1, 2, 3, 4, 5};
  const uint8_t retrigger_ticks[] = {0, 1, 0, 1, 0, 1};  // E92 counts its channel's ticks again
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(seen[t].at.tick_in_row, song_ticks[t]) << t;
    EXPECT_EQ(seen[t].channels[0].tick_in_row, song_ticks[t]) << t;
    EXPECT_EQ(seen[t].channels[1].tick_in_row, retrigger_ticks[t]) << t;
    EXPECT_EQ(seen[t].at.row_read, t == 0) << t;
  }
  struct Place {
    int tick, order, row;
  } places[] = {{0, 0, 0}, {5, 0, 0}, {6, 0, 1}, {11, 0, 1}, {12, 1, 3}, {18, 1, 4}};
  for (const Place& p : places) {
    EXPECT_EQ(seen[p.tick].at.order, p.order) << p.tick;
    EXPECT_EQ(seen[p.tick].at.row, p.row) << p.tick;
  }
  EXPECT_FALSE(seen.back().at.song_ended);
  EXPECT_EQ(rig.song().queued(), 0) << "the voices play what they are told at once";
}

// The song's records are the player's own; only whether a voice runs is the card's, read back
// through its ports like anything else the player asks of it, and only when asked for: a read
// takes bus time, which a render that traces nothing must not spend.
TEST(GusBackend, OnlyTheVoicesAreAskedOfTheCardThroughItsPorts) {
  ModuleWriter w;
  w.sample(1) = square_sample();
  w.cell(0, 0, 0) = {428, 1};
  GusRig rig(w);
  SongWatch& song = rig.song();
  std::vector<PortAccess> song_accesses, voice_accesses;
  std::vector<PortAccess>* log = nullptr;
  rig.m.bus().watch([&](const PortAccess& a) {
    if (log) log->push_back(a);
  });
  std::vector<bool> playing;
  song.set_after_tick([&] {
    if (!playing.empty()) return;
    log = &song_accesses;
    song.position();
    for (int k = 0; k < song.channel_count(); ++k) song.channel(k);
    log = &voice_accesses;
    for (int k = 0; k < song.channel_count(); ++k) playing.push_back(song.voice(k).playing);
    log = nullptr;
  });
  rig.start();
  while (playing.empty()) rig.m.advance(kSecond / 100);
  song.set_after_tick({});

  EXPECT_TRUE(song_accesses.empty());
  EXPECT_EQ(playing, (std::vector<bool>{true, false, false, false}));
  ASSERT_EQ(voice_accesses.size(), 3u * 4);
  for (uint16_t k = 0; k < 4; ++k) {
    const PortAccess* a = &voice_accesses[3 * k];
    EXPECT_TRUE(a[0].write && a[0].port == 0x240 + gus_port::kVoiceSelect && a[0].value == k);
    EXPECT_TRUE(a[1].write && a[1].port == 0x240 + gus_port::kRegisterSelect &&
                a[1].value == (gus_reg::kVoiceControl | gus_reg::kReadBit));
    EXPECT_TRUE(!a[2].write && a[2].port == 0x240 + gus_port::kDataHigh) << k;
  }
}

TEST(GusBackend, ASongOfLengthZeroEndsAfterItsFirstPosition) {
  ModuleWriter w;
  w.song_length = 0;
  w.sample(1) = square_sample();
  w.cell(0, 0, 0) = {428, 1};
  GusRig rig(w);
  std::vector<Seen> seen = watch_ticks(rig, 64 * 6 + 1);
  EXPECT_FALSE(seen[64 * 6 - 1].at.song_ended);
  EXPECT_EQ(seen[64 * 6 - 1].at.row, 63);
  EXPECT_TRUE(seen[64 * 6].at.song_ended);
}

// The row reads, counted from 0, at which the whole song state first came back and at which
// the first pass ended.
struct Fired {
  int repeat = -1;
  int pass_end = -1;
  bool endless = false;
};

Fired first_repeat(const ModuleWriter& w) {
  GusRig rig(w);
  SongWatch& song = rig.song();
  SongRepeat repeat;
  FirstPass pass;
  Fired f;
  int rows = -1;
  song.set_after_tick([&] {
    if (song.position().row_read) ++rows;
    if (f.repeat < 0 && repeat.repeats(song)) f.repeat = rows;
    if (f.pass_end < 0 && pass.ended(song)) {
      f.pass_end = rows;
      f.endless = pass.endless();
    }
  });
  rig.start();
  for (int step = 0; step < 100 && f.repeat < 0; ++step) rig.m.advance(kSecond / 10);
  song.set_after_tick({});
  return f;
}

// Where no pattern loop runs, the song state is position, row, speed and tempo, and the
// watcher is told all of it: a state comes back only where play comes back to a row in the
// same speed and tempo. Positions 0 and 1 cycle: row 2 of position 0 breaks to position 1,
// whose row 0 jumps back.
TEST(GusBackend, TheWholeSongStateComesBackOnlyWithItsSpeedAndTempo) {
  struct Placed {
    int pattern, row;
    Cell cell;
  };
  const Cell tempo{0, 0, 0xF, 0x40}, speed{0, 0, 0xF, 0x03};
  struct Case {
    const char* name;
    std::vector<Placed> cells;  // on channel 1
    int repeat;
  } cases[] = {
      {"the cycle alone", {}, 4},  // rows 0 1 2 of position 0, row 0 of 1, then row 0 again
      {"a tempo set on row 1 of position 0", {{0, 1, tempo}}, 5},
      // Position 0 comes back at speed 3: only position 1's row 0 is read as before.
      {"and a speed set at position 1", {{0, 1, tempo}, {1, 0, speed}}, 7},
  };
  for (const Case& c : cases) {
    ModuleWriter w;
    w.song_length = 2;
    w.orders[1] = 1;
    w.cell(0, 2, 0) = {0, 0, 0xD, 0x00};
    w.cell(1, 0, 0) = {0, 0, 0xB, 0x00};
    for (const Placed& p : c.cells) w.cell(p.pattern, p.row, 1) = p.cell;
    const Fired f = first_repeat(w);
    EXPECT_EQ(f.repeat, c.repeat) << c.name;
    EXPECT_EQ(f.pass_end, 4) << c.name << ": the pass ends where play comes back to a row";
    EXPECT_FALSE(f.endless) << c.name;
  }
}

}  // namespace
}  // namespace plovika::test
