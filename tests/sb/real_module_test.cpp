// Real modules, written by others for other players: every tick's trace stays inside the
// tables' ranges and each song's first pass comes to an end. Skipped when none is installed
// (scripts/deps.sh installs a game's music package that holds some).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_song_view.h"
#include "tests/support/installed_modules.h"

namespace plovika {
namespace {

namespace fs = std::filesystem;

using test::installed_modules;

struct Range {
  int64_t low, high;
};

TEST(RealModules, PlayInsideTheTablesAndEnd) {
  std::vector<fs::path> modules = installed_modules();
  if (modules.empty()) GTEST_SKIP() << "no tracker modules installed";
  constexpr uint32_t kRate = 22222;
  constexpr uint64_t kLimit = 51 * 60 * 30;  // half an hour of ticks
  // tick order row tick_in_row channel period hz volume sample playing. The period holds
  // table notes and slides clamped to 113..856; vibrato moves the heard pitch by at most 29.
  const Range ranges[] = {{0, int64_t{kLimit}},
                          {0, 127},
                          {0, 63},
                          {0, 30},
                          {0, 7},
                          {0, 907},
                          {0, int64_t{3579540} / (54 - 29) + 1},
                          {0, 64},
                          {0, 31},
                          {0, 1}};
  for (const fs::path& path : modules) {
    MachineConfig config;
    config.directory = path.parent_path().string();
    Machine m(config);
    SbSequencer e(m);
    int32_t size = static_cast<int32_t>(fs::file_size(path));
    ASSERT_TRUE(SbLoad(e, path.filename().string(), -size)) << path;
    std::ostringstream out;
    uint64_t ticks = trace_first_pass(e, out, kRate, kLimit);
    EXPECT_LT(ticks, kLimit) << path << ": the first pass does not end";

    std::istringstream in(out.str());
    std::string line;
    std::getline(in, line);
    uint64_t lines = 0;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      int64_t v[10];
      for (int64_t& x : v) fields >> x;
      for (int i = 0; i < 10; ++i) {
        ASSERT_GE(v[i], ranges[i].low) << path << ": " << line;
        ASSERT_LE(v[i], ranges[i].high) << path << ": " << line;
      }
      ASSERT_LT(v[1], std::max<int>(e.song.song_length, 1)) << path << ": " << line;
      ASSERT_EQ(v[6] != 0, v[9] == 1 && v[6] != 0) << line;
      if (v[5] != 0) {
        ASSERT_GE(v[5], 54) << path << ": " << line;
      }
      ++lines;
    }
    EXPECT_EQ(lines, ticks * e.song.channel_count) << path;
    std::cout << path.filename().string() << ": " << ticks << " ticks, " << ticks * 20 / 1024
              << " s at the start tempo\n";
    SbRelease(e);
  }
}

}  // namespace
}  // namespace plovika
