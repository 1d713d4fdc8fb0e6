// What a frame of the VGA costs the host: rendering the text and graphics pictures, and one
// retrace wait of polling 3DAh under the machine's idle-loop skipping.
#include <benchmark/benchmark.h>

#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika {
namespace {

void BM_RenderText80x25(benchmark::State& state) {
  Machine m;
  for (int cell = 0; cell < 2000; ++cell) {
    m.memory().write8(Vga::kTextMemory + 2 * cell, static_cast<uint8_t>(cell));
    m.memory().write8(Vga::kTextMemory + 2 * cell + 1, static_cast<uint8_t>(cell * 7));
  }
  Picture p;
  for (auto _ : state) {
    m.vga().render(p);
    benchmark::DoNotOptimize(p.rgb.data());
  }
}
BENCHMARK(BM_RenderText80x25);

void BM_RenderMode13h(benchmark::State& state) {
  Machine m;
  m.vga().set_mode(0x13);
  for (uint32_t i = 0; i < 64000; ++i) m.memory().write8(Vga::kFrameBuffer + i, uint8_t(i));
  Picture p;
  for (auto _ : state) {
    m.vga().render(p);
    benchmark::DoNotOptimize(p.rgb.data());
  }
}
BENCHMARK(BM_RenderMode13h);

// One virtual frame: wait for the retrace, then for its end, as the intro's frame clock does.
void BM_WaitRetrace(benchmark::State& state) {
  Machine m;
  m.vga().set_mode(0x13);
  for (auto _ : state) {
    while (!(m.in8(0x3DA) & Vga::kStatusRetrace)) {
    }
    while (m.in8(0x3DA) & Vga::kStatusRetrace) {
    }
  }
  state.counters["virtual_s"] = static_cast<double>(m.now()) / kSecond;
}
BENCHMARK(BM_WaitRetrace);

}  // namespace
}  // namespace plovika

BENCHMARK_MAIN();
