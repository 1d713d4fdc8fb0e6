// Sequencer ticks per second on a busy eight-channel song: a note on every row and channel,
// and on every tick an effect that looks up tables (arpeggio, vibrato, tremolo, slides).
#include <benchmark/benchmark.h>

#include "sound/sb/sb_engine.h"
#include "sound/tables.h"
#include "fixtures/module_writer.h"

namespace plovika {
namespace {

test::ModuleWriter busy_song() {
  test::ModuleWriter w("8CHN", 8);
  for (int s = 1; s <= 8; ++s) {
    w.sample(s) = {.words = 4000, .finetune = static_cast<uint8_t>(s), .volume = 48,
                   .loop_start_words = 1000, .loop_length_words = 2000};
  }
  const test::Cell effects[] = {{0, 0, 0x0, 0x37}, {0, 0, 0x4, 0x8F}, {0, 0, 0x7, 0x6C},
                                {0, 0, 0x1, 0x02}, {0, 0, 0x3, 0x04}, {0, 0, 0x6, 0x01},
                                {0, 0, 0xA, 0x10}, {0, 0, 0x5, 0x01}};
  w.song_length = 8;
  for (int o = 0; o < 8; ++o) w.orders[o] = static_cast<uint8_t>(o);
  for (int p = 0; p < 8; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int k = 0; k < 8; ++k) {
        test::Cell c = effects[(k + row + p) % 8];
        c.period = PeriodTable[static_cast<size_t>((row * 5 + k * 7 + p) % 36)];
        c.sample = static_cast<uint8_t>(k + 1);
        w.cell(p, row, k) = c;
      }
    }
  }
  return w;
}

void BM_SequencerTick(benchmark::State& state) {
  test::TempModule file(busy_song());
  Machine m(file.config());
  SbEngine e(m);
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
