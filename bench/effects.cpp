// One frame of the intro's effect work as the frame loop does it, without the retrace wait:
// sparks, fire propagation and strip shift before the wait, fire and band drawing after it.
// A frame at 70 Hz lasts 14.3 ms; the work must take a small part of that.
#include <benchmark/benchmark.h>

#include <memory>

#include "intro/fire.h"
#include "intro/random.h"
#include "intro/scroller.h"
#include "platform/machine.h"

namespace plovika::intro {
namespace {

struct Frame {
  std::unique_ptr<Machine> m = std::make_unique<Machine>();
  FireGrid fire;
  Random random{12345};
  ScrollFont font{};
  ScrollText text{};
  Scroller scroller{.source = {&font, &text}};

  Frame() {
    for (auto& glyph : font) glyph.fill(0xE3);
    for (int i = 0; i < kScrollTextLength; ++i)
      text[i] = static_cast<uint8_t>(i % kScrollGlyphCount);
    BuildBounceTable(scroller.bounce_table);
    for (int i = 0; i < 200; ++i) run();  // a fire that burns all the way up
  }

  void run() {
    FireSparks(fire, 205, random);
    FireStep(fire);
    uint8_t row = bounce_row(scroller);
    ScrollStep(scroller);
    FireDraw(fire, *m);
    ScrollDraw(scroller, *m, row);
    ScrollAdvance(scroller);
    bounce_advance(scroller);
  }
};

void BM_EffectsFrame(benchmark::State& state) {
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    frame->run();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

void BM_FireStep(benchmark::State& state) {
  auto frame = std::make_unique<Frame>();
  for (auto _ : state) {
    FireStep(frame->fire);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FireStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace plovika::intro

BENCHMARK_MAIN();
