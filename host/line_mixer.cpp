// Adds the cards' converted line-outs together, as far as all of them have reached.
#include "host/line_mixer.h"

#include <algorithm>

namespace plovika::host {

void mix_into(int16_t* mix, const int16_t* line, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    const int32_t sum = int32_t{mix[i]} + int32_t{line[i]};
    mix[i] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
  }
}

LineMixer::LineMixer(uint32_t out_rate)
    : out_rate_(out_rate), lines_(kAudioSources, Line(out_rate)) {}

void LineMixer::add(AudioSource source, const int16_t* frames, size_t count, uint32_t rate,
                    std::vector<int16_t>& out) {
  if (count == 0 || rate == 0) return;
  Line& line = lines_[static_cast<size_t>(source)];
  line.heard = true;
  line.converter.convert(frames, count, rate, line.pending);
  mix_out(ready_through(), out);
}

uint64_t LineMixer::ready_through() {
  uint64_t through = UINT64_MAX;
  for (Line& line : lines_) {
    if (!line.heard) continue;
    const uint64_t passed = std::min<uint64_t>(mixed_ - std::min(mixed_, line.start),
                                               line.pending.size() / 2);
    line.pending.erase(line.pending.begin(),
                       line.pending.begin() + static_cast<std::ptrdiff_t>(2 * passed));
    line.start += passed;
    through = std::min(through, line.start + line.pending.size() / 2);
  }
  return through;
}

void LineMixer::mix_out(uint64_t through, std::vector<int16_t>& out) {
  if (through == UINT64_MAX || through <= mixed_) return;
  const size_t samples = 2 * static_cast<size_t>(through - mixed_);
  const size_t base = out.size();
  out.resize(base + samples, 0);
  for (Line& line : lines_) {
    if (!line.heard) continue;
    mix_into(out.data() + base, line.pending.data(), samples);
    line.pending.erase(line.pending.begin(),
                       line.pending.begin() + static_cast<std::ptrdiff_t>(samples));
    line.start = through;
  }
  mixed_ = through;
}

}  // namespace plovika::host
