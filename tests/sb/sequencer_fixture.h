// A loaded engine over a module built in the test, stepped tick by tick.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fixtures/module_writer.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_sequencer.h"
#include "sound/tables.h"

namespace plovika::test {

inline constexpr uint32_t kRate = 22222;  // step constant 41,236

// The engine playing `w`: loaded, reset, with the step constant of 22,222 Hz.
struct Player {
  explicit Player(const ModuleWriter& w) : file(w), machine(file.config()), engine(machine) {
    loaded = SbLoad(engine, file.name(), file.offset());
    SequencerReset(engine);
    engine.step_constant = step_constant(kRate);
  }
  ~Player() { SbRelease(engine); }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) SequencerTick(engine);
  }
  // Runs until the tick that reads the first row (the sixth, at speed 6) has been played.
  void first_row() {
    do tick();
    while (!engine.report.row_read);
  }
  ChannelState& ch(int k) { return engine.channel[k]; }
  uint16_t step(uint16_t period) const { return step_from_period(engine.step_constant, period); }

  TempModule file;
  Machine machine;
  SbSequencer engine;
  bool loaded = false;
};

// A sample that fits the effect tests: 1000 bytes, volume 40, no loop.
inline ModuleWriter with_sample() {
  ModuleWriter w;
  w.sample(1) = {.words = 500, .volume = 40};
  return w;
}

}  // namespace plovika::test
