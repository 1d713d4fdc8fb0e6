// The emulated gus card alone: its 14 active voices play looped samples of different lengths
// and pitches at 44,100 updates a second, one with a volume ramp that loops, and the PCM goes
// to a host that drops it; with an argument of 10, voices 4 to 13 are stopped instead, as a
// four-channel song leaves them, half at level 0 and half at the player's silent volume, holding
// the sample where they stand. "items" are voice updates; "virtual_speed" is virtual seconds per
// host second.
#include <benchmark/benchmark.h>

#include <string_view>

#include "platform/gus.h"
#include "platform/gus_registers.h"
#include "platform/host_sink.h"
#include "platform/machine.h"

namespace plovika {
namespace {

constexpr uint16_t kBase = 0x240;
constexpr int kVoices = 14;

struct DropHost : HostSink {
  void audio(const int16_t*, size_t, uint32_t) override {}
  void console(std::string_view) override {}
};

class Card {
 public:
  explicit Card(Machine& m) : m_(m) {}
  void reg8(uint8_t reg, uint8_t value) {
    m_.out8(kBase + gus_port::kRegisterSelect, reg);
    m_.out8(kBase + gus_port::kDataHigh, value);
  }
  void reg16(uint8_t reg, uint16_t value) {
    m_.out8(kBase + gus_port::kRegisterSelect, reg);
    m_.out16(kBase + gus_port::kDataLow, value);
  }
  // A card address into a register pair, as the player writes it.
  void address(uint8_t high_reg, uint32_t a) {
    reg16(high_reg, static_cast<uint16_t>(a >> 7));
    reg16(static_cast<uint8_t>(high_reg + 1), static_cast<uint16_t>(a << 9));
  }

 private:
  Machine& m_;
};

void BM_GusSecond(benchmark::State& state) {
  MachineConfig config;
  config.gus = true;
  config.gus_port = kBase;
  Machine m(config);
  DropHost host;
  m.attach_host(&host);
  Card card(m);
  const auto stopped = static_cast<int>(state.range(0));
  card.reg8(gus_reg::kReset, kGusRun | kGusDacEnable);
  card.reg8(gus_reg::kActiveVoices, 0xC0 | (kVoices - 1));
  for (uint8_t v = 0; v < kVoices; ++v) {
    const uint32_t start = v * 0x4000u, length = 0x800u + v * 0x300u;
    for (uint32_t i = 0; i < length + 1; ++i) {
      card.reg16(gus_reg::kMemoryLow, static_cast<uint16_t>(start + i));
      card.reg8(gus_reg::kMemoryHigh, static_cast<uint8_t>((start + i) >> 16));
      m.out8(kBase + gus_port::kMemoryData, static_cast<uint8_t>((i * (v + 3)) & 0xFF));
    }
    const bool stops = v >= kVoices - stopped;
    m.out8(kBase + gus_port::kVoiceSelect, v);
    // A stopped voice on a byte that is not 0.
    card.address(gus_reg::kCurrentHigh, stops ? start + 0x101 : start);
    card.address(gus_reg::kLoopStartHigh, start);
    card.address(gus_reg::kEndHigh, start + length);
    card.reg16(gus_reg::kFrequency, static_cast<uint16_t>(0x0300 + v * 0x0111));
    card.reg16(gus_reg::kVolume, !stops ? 0xE800 : v % 2 ? 0x5000 : 0x0000);
    card.reg8(gus_reg::kPan, static_cast<uint8_t>(v & 15));
    card.reg8(gus_reg::kRampRate, 0x05);
    card.reg8(gus_reg::kRampStart, 0xC0);
    card.reg8(gus_reg::kRampEnd, 0xF0);
    // Voice 0 ramps up and down for ever.
    card.reg8(gus_reg::kRampControl,
              v == 0 ? kGusLoop | kGusBidirectional : kGusStopped | kGusStop);
    card.reg8(gus_reg::kVoiceControl, stops ? kGusStopped | kGusStop : kGusLoop);
  }
  Gus& gus = *m.gus();
  gus.render_to_now();
  const Time start = m.now();
  const uint64_t before = gus.updates_done();
  for (auto _ : state) m.advance(kSecond);
  gus.render_to_now();
  state.SetItemsProcessed(static_cast<int64_t>((gus.updates_done() - before) * kVoices));
  state.counters["virtual_speed"] = benchmark::Counter(
      static_cast<double>(m.now() - start) / kSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GusSecond)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plovika

BENCHMARK_MAIN();
