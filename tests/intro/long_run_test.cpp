// The intro left running with its music for minutes of virtual time: every device gives
// exactly its rate's frames, the picture keeps to 70.086 frames a second, memory stays flat,
// and a second run is the same to the byte. The hour-long runs are bench_long_run's.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/long_run.h"
#include "tests/support/intro_exe.h"

namespace plovika::test {
namespace {

constexpr Time kSpan = 4 * 60 * kSecond;

class LongRunTest : public ::testing::TestWithParam<SoundCard> {
 protected:
  void SetUp() override { test_support::require_intro_exe(); }
};

TEST_P(LongRunTest, EveryRateGivesItsFramesThePictureKeepsStepAndMemoryStaysFlat) {
  LongRun run = run_intro_for(GetParam(), kSpan, PLOVIKA_BINARY_DIR);
  ASSERT_GE(run.ended, kSpan);
  ASSERT_FALSE(run.audio.empty());
  EXPECT_GT(run.peak, 4000) << "the music played";
  Time covered = 0;
  for (const AudioStretch& s : run.audio) {
    EXPECT_LE(std::abs(frames_missing(s)), 1)
        << s.frames << " frames at " << s.rate << " Hz from " << s.start << " to " << s.end;
    covered += s.end - s.start;
  }
  EXPECT_EQ(covered, run.ended) << "the stretches leave no gap";
  // The music's own rate carries almost all of the run.
  EXPECT_GT(run.audio.back().end - run.audio.back().start, kSpan - 10 * kSecond);
  EXPECT_GT(run.loop_frames, static_cast<uint64_t>(70 * (kSpan / kSecond - 10)));
  EXPECT_LE(run.worst_frame_skew, 1) << "picoseconds off k / 70.086 s";
  ASSERT_GE(run.rss_kib.size(), 3u);
  // After the first minute nothing grows: the intro holds what it needs from its start.
  const long settled = run.rss_kib[1];
  EXPECT_LE(run.rss_kib.back() - settled, 1024) << "KiB grown since the first minute";
}

TEST_P(LongRunTest, TwoRunsAreTheSameToTheByte) {
  constexpr Time kShort = 70 * kSecond;
  LongRun a = run_intro_for(GetParam(), kShort, PLOVIKA_BINARY_DIR);
  LongRun b = run_intro_for(GetParam(), kShort, PLOVIKA_BINARY_DIR);
  EXPECT_EQ(a.digest, b.digest);
  EXPECT_EQ(a.ended, b.ended);
}

std::string card_name(const ::testing::TestParamInfo<SoundCard>& card) {
  return card.param == kCardGus ? "Gus" : card.param == kCardSb ? "Sb" : "SbPro";
}

INSTANTIATE_TEST_SUITE_P(Cards, LongRunTest, ::testing::Values(kCardGus, kCardSbPro, kCardSb),
                         card_name);

}  // namespace
}  // namespace plovika::test
