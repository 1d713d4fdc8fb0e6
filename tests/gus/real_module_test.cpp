// Real modules, written by others for other players, through the hardware-voice player: every
// tick leaves every channel and the song position inside the tables' ranges, and a few seconds
// through the emulated card are heard. Skipped when none is installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "sound/gus/gus_load.h"
#include "sound/tables.h"
#include "tests/gus/card_fixture.h"
#include "tests/support/installed_modules.h"

namespace plovika::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTicks = 50 * 60 * 10;  // ten minutes at the start tempo
constexpr uint16_t kShortestPeriod = 54;
constexpr uint16_t kLongestPeriod = 907;

MachineConfig gus_machine(const fs::path& module) {
  MachineConfig c;
  c.directory = module.parent_path().string();
  c.gus = true;
  c.gus_port = kGusPort;
  return c;
}

bool load_into(GusPlayer& p, const fs::path& module) {
  GusInit(p, kGusPort, 5);
  auto size = static_cast<int32_t>(fs::file_size(module));
  return GusLoad(p.card, p.seq.song, module.filename().string(), -size);
}

// Why the channel is outside the ranges, or empty.
std::string out_of_range(const GusChannel& c, uint16_t track_bytes, uint16_t top_frequency) {
  if (c.period != 0 && (c.period < kShortestPeriod || c.period > kLongestPeriod)) return "period";
  if (c.frequency > top_frequency) return "frequency";
  if (c.volume > 64 || c.tick_start_volume > 64) return "volume";
  if (c.arpeggio_index > 2) return "arpeggio index";
  if (c.sample > kGusSamples || c.previous_sample > kGusSamples) return "sample number";
  if (c.finetune_row > 15 * kNotes) return "finetune row";
  if (c.sample_offset != 0 && c.sample_offset >= c.end) return "sample offset";
  if (c.track_pointer > track_bytes) return "track pointer";
  return "";
}

TEST(GusRealModules, EveryTickStaysInsideTheTables) {
  std::vector<fs::path> modules = installed_modules();
  if (modules.empty()) GTEST_SKIP() << "no tracker modules installed";
  for (const fs::path& path : modules) {
    Machine m(gus_machine(path));
    GusPlayer p(m);
    ASSERT_TRUE(load_into(p, path)) << path;
    GusSequencer& s = p.seq;
    s.frequency.build();
    gus_song_start(s);
    const uint16_t top = s.frequency[kShortestPeriod];
    const auto track_bytes = static_cast<uint16_t>(kGusTrackBytes * s.song.track_count);
    for (int t = 0; t < kTicks; ++t) {
      gus_tick(s);
      const GusSongState& st = s.state;
      ASSERT_FALSE(st.song_end) << path;
      ASSERT_TRUE(st.speed >= 1 && st.speed <= 31 && st.row <= 64 && st.break_row <= 63)
          << path << " tick " << t;
      ASSERT_TRUE(s.tick_step >= 12u << kGusTickStepShift && s.tick_step <= 102u << kGusTickStepShift)
          << path << " tick " << t;
      for (int k = 0; k < s.song.channel_count; ++k) {
        ASSERT_EQ(out_of_range(s.channel[k], track_bytes, top), "")
            << path << " tick " << t << " channel " << k;
      }
    }
    GusRelease(p);
  }
}

TEST(GusRealModules, AreHeardThroughTheCard) {
  std::vector<fs::path> modules = installed_modules();
  if (modules.empty()) GTEST_SKIP() << "no tracker modules installed";
  for (const fs::path& path : modules) {
    Machine m(gus_machine(path));
    PeakMeter meter;
    m.attach_host(&meter);
    GusPlayer p(m);
    ASSERT_TRUE(load_into(p, path)) << path;
    ASSERT_TRUE(GusStart(p));
    m.advance(5 * kSecond);
    GusStop(p);
    GusRelease(p);
    EXPECT_GT(meter.peak, 500) << path;
  }
}

}  // namespace
}  // namespace plovika::test
