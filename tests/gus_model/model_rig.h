// The model over a module built in a test, stepped by clock interrupt, tick or voice phase.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fixtures/module_writer.h"
#include "tests/gus_model/gus_model.h"

namespace plovika::gus_model {

struct ModelRig {
  explicit ModelRig(const test::ModuleWriter& w, bool dma = true) : bytes(w.bytes()) {
    loaded = model.load(bytes, dma);
    model.GusStart();
  }

  // Runs clock interrupts up to and including the next one that does `phase`; returns the
  // number of interrupts run, or -1 when none did within 100,000.
  int run_to(Phase phase) {
    for (int n = 1; n <= 100000; ++n) {
      if (model.clock_interrupt() == phase) return n;
    }
    return -1;
  }
  // Runs `n` ticks, each up to the end of its update phase.
  void ticks(int n = 1) {
    for (int i = 0; i < n; ++i) {
      run_to(Phase::kTick);
      run_to(Phase::kUpdate);
    }
  }
  // Runs to the next update phase and gives its voice operations.
  VoiceOps update() {
    run_to(Phase::kUpdate);
    return model.ops();
  }
  const GusChannel& ch(int k) const { return model.channel(k); }
  uint16_t freq(uint16_t period) const { return model.frequency_table()[period]; }

  std::vector<uint8_t> bytes;
  GusModel model;
  bool loaded = false;
};

// One sample of 1000 bytes (500 words) at volume 40, no loop: enough for most effects.
inline test::ModuleWriter with_sample() {
  test::ModuleWriter w;
  w.sample(1) = {.words = 500, .volume = 40};
  return w;
}

// The operations of `ops` on `voice`, selects left out.
inline VoiceOps on_voice(const VoiceOps& ops, int voice) {
  VoiceOps out;
  for (const VoiceOp& op : ops) {
    if (op.voice == voice && op.reg != kSelect) out.push_back(op);
  }
  return out;
}

// Every channel field inside the range the tables allow.
inline void expect_in_range(const GusModel& m) {
  for (int k = 0; k < m.channel_count(); ++k) {
    const GusChannel& c = m.channel(k);
    EXPECT_LE(c.volume, 64);
    EXPECT_LE(c.frequency, 1541);
    EXPECT_LE(c.period, 907);
    EXPECT_LE(c.trigger, 2);
    // Past row 63 the pointer stands behind its track until the position changes.
    if (m.song_state().row < 64) {
      EXPECT_LT(c.track_pointer / 256, static_cast<int>(m.song().tracks.size()));
    }
    EXPECT_LE(c.sample, 31);
  }
  EXPECT_LE(m.song_state().row, 64);
  EXPECT_GE(m.song_state().speed, 1);
}

// The real modules installed for the tests (a game's music), in name order; none when absent.
inline std::vector<std::filesystem::path> real_module_paths() {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator("/usr/share/games/tecnoballz/musics", ec)) {
    found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace plovika::gus_model
