// Gus sequencer ticks per second on a busy eight-channel song: a note on every row
// and channel, and on every tick an effect that looks up tables (arpeggio, vibrato, slides,
// tone portamento, volume slides).
#include <benchmark/benchmark.h>

#include "fixtures/busy_song.h"
#include "platform/machine.h"
#include "sound/gus/gus_card.h"
#include "sound/gus/gus_load.h"
#include "sound/gus/gus_sequencer.h"
#include "sound/tables.h"

namespace plovika {
namespace {

// The gus player has no tremolo: a retrigger stands in its place.
constexpr test::Cell kEffects[8] = {{0, 0, 0x0, 0x37}, {0, 0, 0x4, 0x8F}, {0, 0, 0x6, 0x21},
                                    {0, 0, 0x1, 0x02}, {0, 0, 0x3, 0x04}, {0, 0, 0xE, 0x93},
                                    {0, 0, 0xA, 0x10}, {0, 0, 0x5, 0x01}};

void BM_GusTick(benchmark::State& state) {
  test::TempModule file(test::busy_song(kEffects, PeriodTable.data()));
  MachineConfig config = file.config();
  config.gus = true;
  config.gus_port = 0x240;
  Machine m(config);
  GusCard card(m);
  card.configure(0x240, 5);
  GusSequencer s(m.memory());
  if (!GusLoad(card, s.song, file.name(), file.offset())) {
    state.SkipWithError("the song did not load");
    return;
  }
  s.frequency.build();
  GusSequencerStart(s);
  for (auto _ : state) {
    GusSequencerTick(s);
    benchmark::DoNotOptimize(s.channel[7].frequency);
  }
  state.SetItemsProcessed(state.iterations());
  gus_release_blocks(m.dos(), s.song);
}
BENCHMARK(BM_GusTick);

}  // namespace
}  // namespace plovika

BENCHMARK_MAIN();
