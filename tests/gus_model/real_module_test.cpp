// The model over real modules that nobody here wrote: every tick's fields stay inside the
// tables' ranges, and the first pass through each song lasts as long as openmpt123 says its
// first subsong does, within a tick, where the song has no pattern loop (E6x) or pattern
// delay (EEx): this pass ends at the first row read again, which a loop reads again within
// the pass. Skipped when no module is installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "tests/gus_model/model_rig.h"
#include "tests/support/module_files.h"

namespace plovika::gus_model {
namespace {

namespace fs = std::filesystem;
using test_support::openmpt_seconds;

bool uses_loop_or_delay(const ModelSong& song) {
  for (const Track& t : song.tracks) {
    for (int at = 0; at < kGusTrackBytes; at += 4) {
      int x = t[at + 3] >> 4;
      if ((t[at + 2] & 15) == 14 && (x == 6 || x == 14)) return true;
    }
  }
  return false;
}

// Seconds from the first tick to the first row step that reads a row read before, checking
// every tick's fields on the way; -1 when no row repeats within 20 minutes.
double first_pass_seconds(GusModel& m) {
  std::set<std::pair<int, int>> read;
  int first_tick = 0;
  int64_t rows = 0;
  for (int n = 1; n < 20 * 60 * 1024; ++n) {
    if (m.clock_interrupt() != Phase::kTick) continue;
    if (first_tick == 0) first_tick = n;
    expect_in_range(m);
    bool row_step = m.rows_read() != rows;
    rows = m.rows_read();
    if (row_step && !read.insert({m.position_read(), m.row_read()}).second) {
      return (n - first_tick) / 1024.0;
    }
  }
  return -1;
}

TEST(RealModules, FirstPassesLastAsLongAsOpenmptsInRange) {
  if (!fs::exists("/usr/bin/openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  int compared = 0;
  for (const fs::path& path : real_module_paths()) {
    GusModel m;
    if (!m.load(file_bytes(path), true)) continue;
    m.GusStart();
    double model = first_pass_seconds(m);
    EXPECT_GT(model, 0) << path;
    if (HasFailure()) return;
    if (uses_loop_or_delay(m.song())) continue;
    double tick = 1.0 / (m.tick_step() / kTicksPerSecondStep);
    EXPECT_NEAR(model, openmpt_seconds(path), tick) << path;
    ++compared;
  }
  RecordProperty("compared", compared);
  if (compared == 0) GTEST_SKIP() << "no real modules installed";
}

}  // namespace
}  // namespace plovika::gus_model
