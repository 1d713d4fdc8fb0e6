// The software mixer alone: MixTick over four and eight looping channels, mono and stereo,
// in output samples (frames) per second of host time.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/machine.h"
#include "sound/sb/sb_mixer.h"
#include "sound/tables.h"

namespace plovika {
namespace {

struct NoCard : MixOutput {
  uint16_t ReadPlayPosition() override { return 0; }
  void StartTransfer() override {}
};

void BM_MixTick(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const bool stereo = state.range(1) != 0;
  Machine m;
  SbSequencer e(m);
  e.song.channel_count = static_cast<uint16_t>(channels);
  e.song.mix_segment = m.memory().reserve(kMixBlockBytes / 16).segment;
  uint16_t sample = m.memory().reserve(4096 / 16).segment;
  for (uint32_t i = 0; i < 4096; ++i) {
    m.memory().write8(linear(sample, 0) + i, static_cast<uint8_t>(i * 7));
  }

  Mixer mx;
  mx.stereo = stereo;
  MixBlockLayout layout = place_mix_block(e.song.mix_segment);
  mx.ring_start = layout.output_offset;
  mx.table_offset = layout.table_offset;
  MixRates rates = derive_mix_rates(22000, stereo);
  mx.bytes_per_tick = rates.bytes_per_tick;
  mx.lead = rates.lead;
  mx.ring_size = rates.ring_size;
  mx.write_position = mx.ring_start;
  BuildVolumeTable(m.memory(), e.song.mix_segment, mx, channels);

  // Every channel loops through the sample at a different pitch and volume.
  const uint16_t periods[8] = {428, 381, 339, 285, 254, 214, 190, 170};
  for (int ch = 0; ch < channels; ++ch) {
    ChannelState& c = e.channel[ch];
    c.sample = sample;
    c.step = step_from_period(step_constant(22000), periods[ch]);
    c.output_volume = static_cast<uint8_t>(64 - 4 * ch);
    c.end = 4096;
    c.loop_start = 1024;
    c.loop_end = 4096;
  }
  NoCard card;
  const int frames_per_call = mx.bytes_per_tick / (stereo ? 2 : 1) / 2 * 2;
  for (auto _ : state) {
    MixTick(e, mx, card);  // player state 0: one tick's worth per call
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames_per_call);
  state.SetLabel(std::to_string(channels) + (stereo ? " channels stereo" : " channels mono"));
}
BENCHMARK(BM_MixTick)->Args({4, 0})->Args({4, 1})->Args({8, 0})->Args({8, 1});

}  // namespace
}  // namespace plovika

BENCHMARK_MAIN();
