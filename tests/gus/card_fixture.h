// The gus player on a machine with the emulated gus card, playing a module built in
// the test, with the card's voices read back through its ports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures/module_writer.h"
#include "platform/gus.h"
#include "platform/machine.h"
#include "sound/gus/gus_load.h"
#include "sound/gus/gus_player.h"

namespace plovika::test {

inline constexpr uint16_t kGusPort = 0x240;
inline constexpr Time kClockPeriod = kSecond / 1024;

// The loudest sample the card sent to the host.
struct PeakMeter : HostSink {
  int peak = 0;
  size_t frames = 0;
  void audio(const int16_t* pcm, size_t count, uint32_t) override {
    frames += count;
    for (size_t i = 0; i < 2 * count; ++i) peak = std::max(peak, std::abs(int{pcm[i]}));
  }
  void console(std::string_view) override {}
};

struct CardPlayer {
  explicit CardPlayer(const ModuleWriter& w) : file(w), machine(config(file)), player(machine) {
    machine.attach_host(&meter);
    player.GusInit(kGusPort, 5);
    loaded = GusLoad(player.card(), player.seq().song, file.name(), file.offset());
  }
  ~CardPlayer() {
    player.GusStop();  // gives back only what a start took
    player.GusRelease();
  }

  static MachineConfig config(const TempModule& f) {
    MachineConfig c = f.config();
    c.gus = true;
    c.gus_port = kGusPort;
    return c;
  }

  void run(Time span) { machine.advance(span); }
  GusChannel& ch(int k) { return player.seq().channel[k]; }
  // The voice's current position in whole bytes of card memory.
  uint32_t position(int voice) {
    player.card().select_voice(static_cast<uint8_t>(voice));
    uint32_t high = player.card().read16(gus_reg::kCurrentHigh | gus_reg::kReadBit);
    uint32_t low = player.card().read16(gus_reg::kCurrentLow | gus_reg::kReadBit);
    return (high << 16 | low) >> 9;
  }
  uint16_t read16(int voice, uint8_t reg) {
    player.card().select_voice(static_cast<uint8_t>(voice));
    return player.card().read16(reg | gus_reg::kReadBit);
  }

  TempModule file;
  Machine machine;
  PeakMeter meter;
  GusPlayer player;
  bool loaded = false;
};

// A sample that shows positions: 8,000 bytes, volume 40, no loop.
inline ModuleWriter with_long_sample(const char* tag = "M.K.", int channels = 4) {
  ModuleWriter w(tag, channels);
  w.sample(1) = {.words = 4000, .volume = 40};
  w.sample(2) = {.words = 4000, .volume = 20};
  return w;
}

}  // namespace plovika::test
