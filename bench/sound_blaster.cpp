// The emulated card's byte path alone: an auto-initialised DMA buffer played through the DSP's
// 8-bit output, a block interrupt every 2,048 bytes, and the PCM handed to a host that drops
// it. "items" are DAC bytes; "virtual_speed" is virtual seconds per host second.
#include <benchmark/benchmark.h>

#include <string_view>

#include "platform/host_sink.h"
#include "platform/machine.h"
#include "platform/sound_blaster.h"
#include "platform/sound_blaster_registers.h"

namespace plovika {
namespace {

constexpr uint16_t kBase = 0x220;

struct DropHost : HostSink {
  void audio(const int16_t*, size_t, uint32_t) override {}
  void console(std::string_view) override {}
};

// Acknowledges the card's interrupt as a player's handler would.
void acknowledge_irq(void* ctx) {
  auto& m = *static_cast<Machine*>(ctx);
  m.in8(kBase + sb_port::kReadStatus);
  m.out8(0x20, 0x20);
}

void dsp(Machine& m, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) {
    while (m.in8(kBase + sb_port::kWrite) & kSbStatusBit) {
    }
    m.out8(kBase + sb_port::kWrite, b);
  }
}

// range(0): 1 for the Pro in stereo at 45,454 bytes per second, 0 for the 2.0 in mono at
// 22,222. range(1): 1 when the program also reads the DMA position every millisecond.
void BM_CardSecond(benchmark::State& state) {
  const bool pro = state.range(0) != 0;
  const bool poll = state.range(1) != 0;
  MachineConfig config;
  config.sound_blaster = pro ? kCardSbPro : kCardSb;
  Machine m(config);
  DropHost host;
  m.attach_host(&host);
  m.set_vector(0x0F, {&acknowledge_irq, &m});
  m.out8(0x21, static_cast<uint8_t>(m.in8(0x21) & ~0x80));
  m.out8(kBase + sb_port::kReset, 1);
  m.advance(3 * kMicrosecond);
  m.out8(kBase + sb_port::kReset, 0);
  m.advance(100 * kMicrosecond);
  m.in8(kBase + sb_port::kReadData);
  for (uint32_t i = 0; i < 8192; ++i) m.memory().write8(0x20000 + i, static_cast<uint8_t>(i));
  // DMA channel 1: auto-initialised read of 8,192 bytes at 20000h.
  static constexpr struct {
    uint16_t port;
    uint8_t value;
  } kDma[] = {{0x0A, 0x05}, {0x0B, 0x59}, {0x0C, 0x00}, {0x02, 0x00}, {0x02, 0x00},
              {0x03, 0xFF}, {0x03, 0x1F}, {0x83, 0x02}, {0x0A, 0x01}};
  for (const auto& w : kDma) m.out8(w.port, w.value);
  if (pro) {
    m.out8(kBase + sb_port::kMixerIndex, sb_mixer_reg::kOutput);
    m.out8(kBase + sb_port::kMixerData, kSbMixerStereo);
  }
  dsp(m, {dsp_cmd::kSpeakerOn, dsp_cmd::kTimeConstant, static_cast<uint8_t>(pro ? 234 : 211),
          dsp_cmd::kBlockSize, 0xFF, 0x07});
  dsp(m, {pro ? dsp_cmd::kHighSpeedAutoInitOutput : dsp_cmd::kAutoInitOutput});
  const Time start = m.now();
  uint64_t bytes_before = m.sound_blaster()->dma_bytes_played();
  for (auto _ : state) {
    if (!poll) {
      m.advance(kSecond);
      continue;
    }
    for (int ms = 0; ms < 1000; ++ms) {
      m.out8(0x0C, 0);
      benchmark::DoNotOptimize(m.in8(0x02));
      benchmark::DoNotOptimize(m.in8(0x02));
      m.advance(kMillisecond - 3 * Machine::kPortAccess);
    }
  }
  state.SetItemsProcessed(
      static_cast<int64_t>(m.sound_blaster()->dma_bytes_played() - bytes_before));
  state.counters["virtual_speed"] = benchmark::Counter(
      static_cast<double>(m.now() - start) / kSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CardSecond)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plovika

BENCHMARK_MAIN();
