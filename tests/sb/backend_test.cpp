// The Sound Blaster player as the sound system's back-end: the settings and the volume reach
// its card and mixer, a load starts the song over at position 0, and its song view answers
// from the engine while the card plays; and the same engine run silently on the clock.
#include <gtest/gtest.h>

#include <vector>

#include "sound/sb/sb_backend.h"
#include "sound/sb/sb_silent_backend.h"
#include "tests/sb/sb_rig.h"

namespace plovika {
namespace {

TEST(SbBackend, SettingsAndVolumeReachTheCardAndTheMixer) {
  Machine m;
  SbBackend b(m);
  b.init(0x240, 3, 11025, 5, kCardSb);
  const SbSettings& card = b.player().card().settings();
  EXPECT_EQ(card.base, 0x240);
  EXPECT_EQ(card.dma, 3);
  EXPECT_EQ(card.rate, 11025);
  EXPECT_EQ(card.irq, 5);
  EXPECT_EQ(card.type, kCardSb);
  struct Case {
    uint8_t volume, master;
  } cases[] = {{128, 64}, {255, 255}, {0, 0}, {1, 0}, {16, 1}};
  for (const Case& c : cases) {
    b.set_volume(c.volume);
    EXPECT_EQ(b.player().mixer().master_volume, c.master) << int{c.volume};
  }
}

TEST(SbBackend, LoadRestartsAtZeroWhateverTheModuleSays) {
  test::ModuleWriter w;
  w.song_length = 2;
  w.restart = 1;
  test::TempModule file(w);
  Machine m(file.config());
  SbBackend b(m);
  b.init(0x220, 1, 22000, 7, kCardSbPro);
  ASSERT_TRUE(b.load(file.name(), file.offset()));
  EXPECT_EQ(b.player().seq().song.restart_position, 0);
  EXPECT_EQ(b.song_length(), 2);
  b.release();
  EXPECT_EQ(m.memory().blocks_in_use(), 0u);
}

TEST(SbBackend, ItsSongViewFollowsTheEngineTickByTick) {
  test::ModuleWriter w;
  w.sample(1) = sbtest::square_sample();
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  w.cell(0, 1, 0) = {0, 0, 0xB, 0};  // back to position 0 after row 1
  test::TempModule file(w);
  MachineConfig config = sbtest::rig_config(file, kCardSbPro);
  Machine m(config);
  SbBackend b(m);
  b.init(0x220, 1, 22222, 7, kCardSbPro);
  ASSERT_TRUE(b.load(file.name(), file.offset()));
  std::vector<SongPosition> seen;
  ChannelView first_note;
  VoiceView first_voice;
  b.set_after_tick([&] {
    seen.push_back(b.position());
    if (seen.back().row_read && seen.back().row == 0) {
      first_note = b.channel(0);
      first_voice = b.voice(0);
    }
  });
  ASSERT_TRUE(b.start());
  m.advance(kSecond / 2);
  b.stop();
  b.release();
  ASSERT_GE(seen.size(), 13u);
  EXPECT_EQ(b.channel_count(), 4);
  // Tick 6 (counted from 1) reads row 0, tick 12 row 1, each at the row's first tick.
  EXPECT_TRUE(seen[5].row_read);
  EXPECT_EQ(seen[5].tick_in_row, 0);
  EXPECT_EQ(seen[6].tick_in_row, 1);
  EXPECT_TRUE(seen[11].row_read);
  EXPECT_EQ(seen[11].row, 1);
  EXPECT_FALSE(seen[11].song_ended);
  // 428 at 22,222 Hz is step 96: 8,333 sample bytes a second.
  EXPECT_EQ(first_note.period, 428);
  EXPECT_EQ(first_voice.hz, 8333u);
  EXPECT_EQ(first_note.sample, 1);
  EXPECT_TRUE(first_voice.playing);
  // One lead of output plays after the last tick's: a few ticks' worth at most.
  EXPECT_GT(b.queued(), 0);
  EXPECT_LT(b.queued(), kSecond / 10);
}

TEST(SbSilentBackend, TicksComeAsTheClockInterruptWouldBringThem) {
  test::ModuleWriter w;
  w.cell(0, 0, 0) = {0, 0, 0xF, 255};  // tempo 255 from row 0: a tick every 12 interrupts
  test::TempModule file(w);
  const Time start_period = 20 * kSecond / 1024;
  struct Case {
    const char* what;
    Time limit;
    size_t stop_after;  // ticks after which `done` says so
    size_t ticks;
    Time end;
  } cases[] = {
      {"done after three ticks", kNever, 3, 3, 3 * start_period},
      {"the tempo counts from the tick after row 0's", kNever, 8, 8,
       6 * start_period + 2 * 12 * kSecond / 1024},
      {"a limit before the first tick", start_period / 2, 100, 0, start_period / 2},
      {"a tick due at the limit is not played", 2 * start_period, 100, 1, 2 * start_period},
  };
  for (const Case& c : cases) {
    Machine m(file.config());
    SbSilentBackend song(m);
    song.init(0, 0, 22000, 0, kCardNone);
    ASSERT_TRUE(song.load(file.name(), file.offset())) << c.what;
    ASSERT_TRUE(song.start()) << c.what;
    std::vector<Time> ticks;
    song.set_after_tick([&] { ticks.push_back(m.now()); });
    song.run(c.limit, [&] { return ticks.size() >= c.stop_after; });
    EXPECT_EQ(ticks.size(), c.ticks) << c.what;
    EXPECT_EQ(m.now(), c.end) << c.what;
  }
}

}  // namespace
}  // namespace plovika
