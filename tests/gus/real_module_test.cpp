// Real modules, written by others for other players, through the gus player: every
// tick leaves every channel and the song position inside the tables' ranges, a few seconds
// through the emulated card are heard, and through the sound system every first pass ends, with
// its trace in range, as long as openmpt123's; each 4-channel module also plays widened to six
// channels. The rows of every first pass, and the ticks each lasts, are the Sound Blaster
// player's, and the songs with pattern loops and delays last as long as xmp plays them.
// Skipped when none is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "sound/gus/gus_backend.h"
#include "sound/gus/gus_load.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_song_view.h"
#include "sound/tables.h"
#include "sound/trace.h"
#include "tests/gus/backend_rig.h"
#include "tests/gus/card_fixture.h"
#include "tests/support/installed_modules.h"
#include "tests/support/module_files.h"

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
  p.GusInit(kGusPort, 5);
  auto size = static_cast<int32_t>(fs::file_size(module));
  return GusLoad(p.card(), p.seq().song, module.filename().string(), -size);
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
    GusSequencer& s = p.seq();
    s.frequency.build();
    GusSequencerStart(s);
    const uint16_t top = s.frequency[kShortestPeriod];
    const auto track_bytes = static_cast<uint16_t>(kGusTrackBytes * s.song.track_count);
    for (int t = 0; t < kTicks; ++t) {
      GusSequencerTick(s);
      const GusSongState& st = s.state;
      ASSERT_FALSE(st.song_end) << path;
      ASSERT_TRUE(st.speed >= 1 && st.speed <= 31 && st.row <= 64 && st.break_row <= 63)
          << path << " tick " << t;
      ASSERT_TRUE(s.tick_step >= 12u << kGusTickStepShift &&
                  s.tick_step <= 102u << kGusTickStepShift)
          << path << " tick " << t;
      for (int k = 0; k < s.song.channel_count; ++k) {
        ASSERT_EQ(out_of_range(s.channel[k], track_bytes, top), "")
            << path << " tick " << t << " channel " << k;
      }
    }
    p.GusRelease();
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
    ASSERT_TRUE(p.GusStart());
    m.advance(5 * kSecond);
    p.GusStop();
    p.GusRelease();
    EXPECT_GT(meter.peak, 500) << path;
  }
}

// Why a traced line is outside the tables' ranges, or empty.
std::string trace_out_of_range(const SongPosition& at, const ChannelView& c, const VoiceView& v,
                               int song_length, uint64_t top_hz) {
  if (at.order >= song_length || at.row >= 64) return "position";
  if (c.period != 0 && (c.period < kShortestPeriod || c.period > kLongestPeriod)) return "period";
  if (v.hz > top_hz) return "hz";
  if (c.volume > 64) return "volume";
  if (c.sample > kGusSamples) return "sample";
  if (c.tick_in_row > 31) return "tick in row";
  if (!v.playing && v.hz != 0) return "hz of a stopped voice";
  return "";
}

// A row as the first pass played it: where it was read, and the ticks up to the next row read.
struct PlayedRow {
  int order = 0, row = 0, ticks = 0;
  bool operator==(const PlayedRow&) const = default;
};
using Timeline = std::vector<PlayedRow>;

void add_tick(Timeline& rows, const SongPosition& at) {
  if (at.row_read) {
    rows.push_back({at.order, at.row, 1});
  } else if (!rows.empty()) {
    ++rows.back().ticks;
  }
}

// Where two timelines first part, or empty.
std::string timeline_difference(const Timeline& gus, const Timeline& sb) {
  auto show = [](const Timeline& t, size_t i) {
    if (i >= t.size()) return std::string("the end");
    return "order " + std::to_string(t[i].order) + " row " + std::to_string(t[i].row) + " for " +
           std::to_string(t[i].ticks) + " ticks";
  };
  for (size_t i = 0; i < std::max(gus.size(), sb.size()); ++i) {
    if (i >= gus.size() || i >= sb.size() || !(gus[i] == sb[i])) {
      return "row " + std::to_string(i) + " of the pass: gus " + show(gus, i) + ", sb " +
             show(sb, i);
    }
  }
  return "";
}

struct Pass {
  double seconds = -1;      // from the first tick to the tick that began the second pass
  double tick_seconds = 0;  // one tick at the tempo the pass ended with
  Timeline rows;
};

// Plays the module's first pass through the sound system, checking every tick's trace;
// `each_tick` (may be empty) sees the song after each tick of the pass.
Pass first_pass_through_the_card(const std::vector<uint8_t>& bytes, const std::string& what,
                                 const std::function<void(const SongView&)>& each_tick = {}) {
  GusRig rig(bytes);
  SongWatch& song = rig.song();
  GusFrequencyTable table;
  table.build();
  const uint64_t top_hz = (table[kShortestPeriod] >> 1) * 44100 / 512;
  FirstPass pass;
  Time first = -1, end = -1;
  Timeline rows;
  song.set_after_tick([&] {
    if (end >= 0) return;
    if (first < 0) first = rig.m.now();
    const SongPosition at = song.position();
    if (pass.ended(song)) {
      end = rig.m.now();
      return;
    }
    add_tick(rows, at);
    if (each_tick) each_tick(song);
    for (int k = 0; k < song.channel_count(); ++k) {
      ASSERT_EQ(trace_out_of_range(at, song.channel(k), song.voice(k), song.song_length(), top_hz),
                "")
          << what << " order " << int{at.order} << " row " << int{at.row} << " channel " << k;
    }
  });
  rig.start();
  while (end < 0 && rig.m.now() < 20 * 60 * kSecond && !::testing::Test::HasFatalFailure()) {
    rig.m.advance(kSecond);
  }
  song.set_after_tick({});
  Pass p;
  p.rows = std::move(rows);
  if (end >= 0) p.seconds = static_cast<double>(end - first) / kSecond;
  const auto& backend = dynamic_cast<const GusBackend&>(song);
  p.tick_seconds = static_cast<double>(1u << kGusTickStepShift) / backend.player().seq().tick_step;
  return p;
}

TEST(GusRealModules, FirstPassesThroughTheCardEndInRangeAndLastAsLongAsOpenmpts) {
  std::vector<fs::path> modules = installed_modules();
  if (modules.empty()) GTEST_SKIP() << "no tracker modules installed";
  const bool openmpt = fs::exists("/usr/bin/openmpt123");
  int compared = 0;
  for (const fs::path& path : modules) {
    const std::vector<uint8_t> four = test_support::read_bytes(path);
    if (formats::channels_of_tag(four.data() + formats::kTagOffset) != 4) continue;
    const std::vector<uint8_t> six = test_support::widen_to_six(four);
    TempModule widened(six, "WIDE.MOD");
    struct Variant {
      const std::vector<uint8_t>& bytes;
      int channels;
      fs::path file;
    } variants[] = {{four, 4, path}, {six, 6, fs::path(widened.dir()) / widened.name()}};
    for (const Variant& v : variants) {
      const std::string what = path.filename().string() + " on " + std::to_string(v.channels);
      Pass pass = first_pass_through_the_card(v.bytes, what);
      if (HasFatalFailure()) return;
      ASSERT_GT(pass.seconds, 0) << what << ": the first pass never ended";
      if (!openmpt) continue;
      // Ticks fall on the 1024 Hz clock's interrupts, so a tick's length varies by one of them.
      EXPECT_NEAR(pass.seconds, test_support::openmpt_seconds(v.file),
                  pass.tick_seconds + 1.0 / 1024)
          << what;
      ++compared;
    }
  }
  RecordProperty("compared", compared);
}

// The Sound Blaster player's first pass of the module, row by row; empty when it does not take
// the module.
Timeline sound_blaster_rows(const fs::path& module) {
  Machine m(gus_machine(module));
  SbSequencer e(m);
  Timeline rows;
  if (!SbLoad(e, module.filename().string(), -static_cast<int32_t>(fs::file_size(module)))) {
    return rows;
  }
  const SbSongView view(e, 22222);
  FirstPass pass;
  SequencerReset(e);
  for (int t = 0; t < kTicks; ++t) {
    SequencerTick(e);
    if (pass.ended(view)) break;
    add_tick(rows, view.position());
  }
  SbRelease(e);
  return rows;
}

TEST(GusRealModules, PlayTheSoundBlastersRowsAndLastAsLongAsXmp) {
  std::vector<fs::path> modules = installed_modules();
  if (modules.empty()) GTEST_SKIP() << "no tracker modules installed";
  // xmp 4.1's first-pass lengths of the songs with pattern loops and delays, in seconds: the
  // length of what `xmp -o out.wav` renders.
  const std::map<std::string, double> xmp_seconds = {
      {"mon-lapin_reg-zbb.mod", 301.7},
      {"fridge-in-space_from_reg-zbb.mod", 279.9},
      {"termigator_reg-zbb.mod", 96.5},
  };
  // Where a slide takes the ticks of a delayed row: order 23 of fridge, channel 1, slides from
  // period 296 down to 570 over the delay.
  const std::string slide_song = "fridge-in-space_from_reg-zbb.mod";
  int timed = 0;
  for (const fs::path& path : modules) {
    const std::string name = path.filename().string();
    const Timeline sb = sound_blaster_rows(path);
    if (sb.empty()) continue;
    bool slid = false;
    const Pass gus = first_pass_through_the_card(
        test_support::read_bytes(path), name, [&](const SongView& song) {
          slid |= song.position().order == 23 && song.channel(1).period == 570;
        });
    if (HasFatalFailure()) return;
    EXPECT_EQ(timeline_difference(gus.rows, sb), "") << name;
    auto xmp = xmp_seconds.find(name);
    if (xmp == xmp_seconds.end()) continue;
    EXPECT_NEAR(gus.seconds, xmp->second, 0.1) << name;
    if (name == slide_song) {
      EXPECT_TRUE(slid) << name << ": order 23 never reached period 570 on channel 1";
    }
    ++timed;
  }
  RecordProperty("timed", timed);
}

}  // namespace
}  // namespace plovika::test
