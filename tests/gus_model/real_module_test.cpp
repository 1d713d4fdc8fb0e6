// The model over real modules that nobody here wrote: every tick's fields stay inside the
// tables' ranges, and each song moves on through its positions. Skipped when none is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/gus_model/model_rig.h"

namespace plovika::gus_model {
namespace {

TEST(RealModules, PlayInRangeThroughTheirPositions) {
  std::error_code ec;
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/games/tecnoballz/musics", ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    GusModel m;
    if (!m.load(bytes, true)) continue;
    ++played;
    m.GusStart();
    std::set<int> positions;
    for (int n = 0; n < 60 * 1024; ++n) {
      if (m.clock_interrupt() != Phase::kTick) continue;
      ExpectInRange(m);
      positions.insert(m.song_state().next_order);
    }
    EXPECT_GE(positions.size(), std::min<size_t>(m.song().song_length, 3)) << entry.path();
    if (HasFailure()) return;
  }
  if (played == 0) GTEST_SKIP() << "no real modules installed";
}

}  // namespace
}  // namespace plovika::gus_model
