// The intro from its first line of text to its exit: start-up, sound set-up, the graphics
// prelude, the frame loop with its fade, and the shutdown, in their fixed order.
#pragma once

namespace plovika {
class Machine;
}

#include <cstdint>
#include <functional>

namespace plovika::intro {

// What a frame of the loop left behind, for those who watch the intro run (tests, tools).
struct FrameReport {
  uint32_t frame;  // passes of the frame loop, from 1
  uint8_t fade_level;
  bool esc_seen;
};

struct IntroHooks {
  std::function<void(const FrameReport&)> after_frame;
  // Every volume the intro sends to the sound system.
  std::function<void(uint8_t)> music_volume;
};

// Runs the intro on `m`. It ends through the DOS exit (ProgramExit): 0 after the normal end or
// a refusal at the processor prompt, 1 when the set-up screen is cancelled, the I/O error
// code when its own file fails it.
void run_intro(Machine& m, const IntroHooks& hooks = {});

}  // namespace plovika::intro
