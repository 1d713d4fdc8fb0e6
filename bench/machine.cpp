// The emulated machine's own costs: port accesses, a frame wait on the retrace, and a virtual
// second of the clock interrupt at 1,024 Hz. "virtual_speed" is virtual seconds per host second.
#include <benchmark/benchmark.h>

#include "intro/retrace.h"
#include "platform/machine.h"

namespace plovika {
namespace {

void set_virtual_speed(benchmark::State& state, const Machine& m, Time start) {
  state.counters["virtual_speed"] = benchmark::Counter(
      static_cast<double>(m.now() - start) / kSecond, benchmark::Counter::kIsRate);
}

// Two unmapped ports in turn, so that no read repeats the previous one and the idle skip stays
// out of the way: the bare cost of an access and its microsecond of virtual time.
void BM_In8Unmapped(benchmark::State& state) {
  Machine m;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.in8(0x300));
    benchmark::DoNotOptimize(m.in8(0x301));
  }
  state.SetItemsProcessed(2 * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_In8Unmapped);

// Timer counter 0, low and high byte: a device that computes its answer from virtual time.
void BM_In8TimerCounter(benchmark::State& state) {
  Machine m;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.in8(0x40));
    benchmark::DoNotOptimize(m.in8(0x40));
  }
  state.SetItemsProcessed(2 * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_In8TimerCounter);

// The DMA controller's current address, as a player reads its play position.
void BM_DmaPlayPosition(benchmark::State& state) {
  Machine m;
  for (auto _ : state) {
    m.out8(0x0C, 0);
    benchmark::DoNotOptimize(m.in8(0x02));
    benchmark::DoNotOptimize(m.in8(0x02));
  }
  state.SetItemsProcessed(3 * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DmaPlayPosition);

// One frame: poll 3DAh until the retrace starts, then until it ends.
void BM_WaitRetrace(benchmark::State& state) {
  Machine m;
  Time start = m.now();
  for (auto _ : state) intro::WaitRetrace(m);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  set_virtual_speed(state, m, start);
}
BENCHMARK(BM_WaitRetrace);

// A virtual second with the clock's periodic interrupt on and the BIOS's handler serving it.
void BM_ClockInterruptSecond(benchmark::State& state) {
  Machine m;
  m.out8(0x70, 0x0B);
  m.out8(0x71, 0x42);
  Time start = m.now();
  for (auto _ : state) m.advance(kSecond);
  state.SetItemsProcessed(1024 * static_cast<int64_t>(state.iterations()));
  set_virtual_speed(state, m, start);
}
BENCHMARK(BM_ClockInterruptSecond);

}  // namespace
}  // namespace plovika

BENCHMARK_MAIN();
