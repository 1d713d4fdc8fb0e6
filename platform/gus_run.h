// A run of updates of one gus voice that needs no checks on the way: its volume ramp stands
// still and its position stays short of its end. Each update adds the voice's interpolated
// sample, a * 512 + (b - a) * frac of the byte under its position and the next, at the two side
// gains into a stereo mix, then steps the position. Integer arithmetic throughout, so every
// path gives the same sums; the processor picks the quickest path it can take, once.
#pragma once

#include <cstdint>
#include <vector>

namespace plovika {

struct GusRun {
  uint32_t position;    // the first update's: card address over a 9-bit fraction
  uint32_t step;        // added each update
  int32_t left, right;  // Q15 gains of the two sides
};

// Adds `frames` (at most Gus::kBlockFrames) updates of `run` into `mix`, two values a frame.
// Every byte read lies below the last update's position's byte plus kGusRunReach.
using GusRunMixer = void (*)(const uint8_t* memory, const GusRun& run, int frames, int32_t* mix);
inline constexpr uint32_t kGusRunReach = 16;

struct GusRunPath {
  const char* name;
  GusRunMixer mix;
};
// The paths this processor can take, the plainest first.
std::vector<GusRunPath> gus_run_paths();
// The quickest of them.
GusRunMixer gus_run_mixer();

}  // namespace plovika
