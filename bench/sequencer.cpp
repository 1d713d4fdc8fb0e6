// Sequencer ticks per second on a busy eight-channel song: a note on every row and channel,
// and on every tick an effect that looks up tables (arpeggio, vibrato, tremolo, slides).
#include <benchmark/benchmark.h>

#include "fixtures/busy_song.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_sequencer.h"
#include "sound/tables.h"

namespace plovika {
namespace {

// Table lookups on every tick: arpeggio, vibrato, tremolo, slides, tone portamento.
constexpr test::Cell kEffects[8] = {{0, 0, 0x0, 0x37}, {0, 0, 0x4, 0x8F}, {0, 0, 0x7, 0x6C},
                                    {0, 0, 0x1, 0x02}, {0, 0, 0x3, 0x04}, {0, 0, 0x6, 0x01},
                                    {0, 0, 0xA, 0x10}, {0, 0, 0x5, 0x01}};

void BM_SequencerTick(benchmark::State& state) {
  test::TempModule file(test::busy_song(kEffects, PeriodTable.data()));
  Machine m(file.config());
  SbSequencer e(m);
  if (!SbLoad(e, file.name(), file.offset())) {
    state.SkipWithError("the song did not load");
    return;
  }
  SequencerReset(e);
  e.step_constant = step_constant(22222);
  for (auto _ : state) {
    SequencerTick(e);
    benchmark::DoNotOptimize(e.channel[7].step);
  }
  state.SetItemsProcessed(state.iterations());
  SbRelease(e);
}
BENCHMARK(BM_SequencerTick);

}  // namespace
}  // namespace plovika

BENCHMARK_MAIN();
