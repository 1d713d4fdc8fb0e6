// The random modules: valid for the player's load, the same for the same seed, and varied
// enough that a long run of the model goes through positions, effects and all trigger kinds,
// with every field inside its range.
#include <gtest/gtest.h>

#include <set>

#include "tests/gus_model/model_rig.h"
#include "tests/gus_model/random_module.h"

namespace plovika::gus_model {
namespace {

TEST(RandomModule, SameSeedSameBytesAndEveryChannelCountLoads) {
  for (int channels : {4, 6, 8}) {
    EXPECT_EQ(random_module(channels, 5), random_module(channels, 5));
    EXPECT_NE(random_module(channels, 5), random_module(channels, 6));
    for (uint32_t seed = 0; seed < 20; ++seed) {
      std::vector<uint8_t> bytes = random_module(channels, seed);
      GusModel m;
      ASSERT_TRUE(m.load(bytes, true)) << channels << " " << seed;
      EXPECT_EQ(m.channel_count(), channels);
    }
  }
}

TEST(RandomModule, PlayThroughEverythingInRange) {
  std::set<int> triggers;
  std::set<int> effects;
  int shared_tracks = 0;
  int song_ends = 0;
  for (int channels : {4, 6, 8}) {
    for (uint32_t seed = 0; seed < 10; ++seed) {
      std::vector<uint8_t> bytes = random_module(channels, seed);
      GusModel m;
      ASSERT_TRUE(m.load(bytes, seed % 2 == 0));
      shared_tracks += m.song().tracks.size() < static_cast<size_t>(channels) * 4;
      m.GusStart();
      for (int n = 0; n < 20 * 1024; ++n) {
        Phase p = m.clock_interrupt();
        if (p != Phase::kTick) continue;
        expect_in_range(m);
        for (int k = 0; k < channels; ++k) {
          triggers.insert(m.channel(k).trigger);
          effects.insert(m.channel(k).effect);
        }
      }
      song_ends += m.song_state().song_end;
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(triggers, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(effects.size(), 16u);
  EXPECT_GT(shared_tracks, 0);
  EXPECT_GT(song_ends, 0);
}

}  // namespace
}  // namespace plovika::gus_model
