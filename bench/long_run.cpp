// An hour of virtual time of the intro with its music on each card, headless and without
// files: the wall time of the hour, and what the hour showed: the frames each stretch of audio
// missed against its device's exact clock (the worst, over all stretches), the furthest a
// frame came from k / 70.086 s, the growth of resident memory after the first minute, and
// whether a second hour was the same to the byte, and how many times faster than real time the
// hour went. Run it alone: it takes a few seconds a card.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures/long_run.h"

namespace plovika {
namespace {

constexpr Time kHour = 3600 * kSecond;

void report(benchmark::State& state, const test::LongRun& run, const test::LongRun& again) {
  int64_t worst = 0;
  for (const test::AudioStretch& s : run.audio) {
    worst = std::max(worst, std::abs(test::frames_missing(s)));
  }
  state.counters["frames_missed_worst"] = static_cast<double>(worst);
  state.counters["music_rate_hz"] = run.audio.back().rate;
  state.counters["music_frames"] = static_cast<double>(run.audio.back().frames);
  state.counters["frame_skew_ps"] = static_cast<double>(run.worst_frame_skew);
  state.counters["loop_frames"] = static_cast<double>(run.loop_frames);
  state.counters["rss_growth_kib"] = run.rss_kib.size() > 1
                                         ? static_cast<double>(run.rss_kib.back() - run.rss_kib[1])
                                         : -1;
  state.counters["rss_kib"] = run.rss_kib.empty() ? -1 : static_cast<double>(run.rss_kib.back());
  state.counters["identical"] = run.digest == again.digest && run.ended == again.ended;
  state.counters["peak"] = run.peak;
}

void BM_IntroHour(benchmark::State& state) {
  const auto card = static_cast<SoundCard>(state.range(0));
  test::LongRun run, again;
  for (auto _ : state) run = test::run_intro_for(card, kHour, PLOVIKA_BINARY_DIR);
  // Against a DOS machine, or an emulator of one, which plays the hour in an hour.
  state.counters["x_realtime"] = benchmark::Counter(3600, benchmark::Counter::kIsRate);
  // Outside the timed loop: the second hour, for the comparison only.
  again = test::run_intro_for(card, kHour, PLOVIKA_BINARY_DIR);
  report(state, run, again);
}
BENCHMARK(BM_IntroHour)
    ->Arg(kCardGus)
    ->Arg(kCardSbPro)
    ->Arg(kCardSb)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace plovika

BENCHMARK_MAIN();
