// Adds the cards' converted line-outs together, as far as all of them have reached.
#include "host/line_mixer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plovika::host {

// Eight samples at a time where the processor adds 16-bit lanes with saturation (SSE2, every
// x86-64 one), one at a time otherwise and for the last few.
void mix_into(int16_t* mix, const int16_t* line, size_t samples) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= samples; i += 8) {
    auto* m = reinterpret_cast<__m128i*>(mix + i);
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    _mm_storeu_si128(m, _mm_adds_epi16(_mm_loadu_si128(m), l));
  }
#endif
  for (; i < samples; ++i) {
    const int32_t sum = int32_t{mix[i]} + int32_t{line[i]};
    mix[i] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
  }
}

LineMixer::LineMixer(uint32_t out_rate)
    : out_rate_(out_rate), lines_(kAudioSources, Line(out_rate)) {}

void LineMixer::Line::consume(size_t n) {
  // head counts samples and start counts frames, so 3 frames move head by 6 and start by 3.
  head += 2 * n;
  start += n;
  if (head < pending.size() / 2) return;
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(head));
  head = 0;
}

void LineMixer::join(AudioSource source) { lines_[static_cast<size_t>(source)].joined = true; }

void LineMixer::add(AudioSource source, const int16_t* frames, size_t count, uint32_t rate,
                    std::vector<int16_t>& out) {
  if (count == 0 || rate == 0) return;
  Line& line = lines_[static_cast<size_t>(source)];
  line.joined = true;
  line.sounded = line.sounded ||
                 std::any_of(frames, frames + 2 * count, [](int16_t s) { return s != 0; });
  line.converter.convert(frames, count, rate, line.pending);
  // mix_out takes each line's samples from head as frame mixed_, so a late line must first lose
  // what the mix has passed. With the mix at 1000, a newcomer's first 300 frames are all dropped,
  // and nothing more is mixed until it gets beyond 1000.
  drop_passed();
  mix_out(ready_through(), out);
}

void LineMixer::finish(std::vector<int16_t>& out) {
  const bool any_sound = std::any_of(lines_.begin(), lines_.end(),
                                     [](const Line& l) { return l.sounded; });
  uint64_t through = mixed_;
  for (Line& line : lines_) {
    if (!line.joined) continue;
    if (any_sound && !line.sounded) {
      line.joined = false;
      continue;
    }
    line.converter.flush(line.pending);
    through = std::max(through, line.end());
  }
  drop_passed();  // now every line starts where the mix is, or has nothing left to give
  for (Line& line : lines_) {
    if (!line.joined) continue;
    line.pending.resize(line.head + 2 * static_cast<size_t>(through - mixed_), 0);
    line.start = mixed_;
  }
  mix_out(through, out);
}

void LineMixer::drop_passed() {
  for (Line& line : lines_) {
    if (!line.joined) continue;
    // The inner min keeps the unsigned difference from wrapping below zero; the outer one stops at
    // what the line holds.
    line.consume(static_cast<size_t>(
        std::min<uint64_t>(mixed_ - std::min(mixed_, line.start), line.frames())));
  }
}

uint64_t LineMixer::ready_through() const {
  uint64_t through = UINT64_MAX;
  for (const Line& line : lines_) {
    if (line.joined) through = std::min(through, line.end());
  }
  return through;
}

void LineMixer::mix_out(uint64_t through, std::vector<int16_t>& out) {
  if (through == UINT64_MAX || through <= mixed_) return;
  const size_t samples = 2 * static_cast<size_t>(through - mixed_);
  const size_t base = out.size();
  // A line that never sounded holds only zeros, which add nothing; the first line that did is
  // the mix so far, copied, as adding it to zeros would give.
  bool filled = false;
  for (Line& line : lines_) {
    if (!line.joined) continue;
    const int16_t* from = line.pending.data() + line.head;
    if (line.sounded) {
      if (filled) {
        mix_into(out.data() + base, from, samples);
      } else {
        out.insert(out.end(), from, from + samples);
      }
      filled = true;
    }
    line.consume(samples / 2);
  }
  if (!filled) out.resize(base + samples);
  mixed_ = through;
}

}  // namespace plovika::host
