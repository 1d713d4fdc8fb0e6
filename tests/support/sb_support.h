// Helpers of the sound tests: a host that keeps the PCM it is given, measures of its pitch and
// onsets, and a machine with an emulated card.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host_sink.h"
#include "platform/machine.h"

namespace plovika::sbtest {

struct PcmRecorder : HostSink {
  std::vector<int16_t> pcm;     // interleaved left, right
  std::vector<uint32_t> rates;  // the rate of every call, in order
  void audio(const int16_t* frames, size_t count, uint32_t rate) override {
    pcm.insert(pcm.end(), frames, frames + 2 * count);
    if (rates.empty() || rates.back() != rate) rates.push_back(rate);
  }
  void console(std::string_view) override {}
  size_t frames() const { return pcm.size() / 2; }
  int16_t left(size_t i) const { return pcm[2 * i]; }
  int16_t right(size_t i) const { return pcm[2 * i + 1]; }
};

// Upward zero crossings per second over `frames` frames from `from`.
inline double crossing_rate(const std::vector<int16_t>& s, size_t from, size_t frames,
                            double rate) {
  int first = -1, last = -1, count = 0;
  for (size_t i = from + 1; i < from + frames && i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
      ++count;
    }
  }
  if (count < 2) return 0;
  return (count - 1) * rate / (last - first);
}

inline size_t first_sound(const std::vector<int16_t>& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == 0) ++i;
  return i;
}

inline MachineConfig card_config(SoundCard model, uint16_t port = 0x220, uint8_t irq = 7,
                                 uint8_t dma = 1) {
  MachineConfig c;
  c.sound_blaster = model;
  c.sb_port = port;
  c.sb_irq = irq;
  c.sb_dma = dma;
  return c;
}

}  // namespace plovika::sbtest
