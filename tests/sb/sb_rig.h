// A machine with an emulated card and the Sound Blaster player over a module built in the
// test, with the host's PCM kept for analysis; and a spy on the ports a test watches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "fixtures/module_writer.h"
#include "platform/sound_blaster.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_player.h"
#include "tests/support/sb_support.h"

namespace plovika::sbtest {

inline MachineConfig rig_config(const test::TempModule& file, SoundCard model) {
  MachineConfig c = card_config(model);
  c.directory = file.dir();
  return c;
}

struct Rig {
  Rig(const test::ModuleWriter& w, SoundCard model, uint8_t card, uint16_t rate = 22000)
      : file(w), m(rig_config(file, model)), p(m) {
    m.attach_host(&host);
    p.SbInit(0x220, 1, rate, 7, card);
    loaded = SbLoad(p.seq(), file.name(), file.offset());
  }
  ~Rig() { SbRelease(p.seq()); }

  // Starts, lets `seconds` of virtual time pass, and returns the host's PCM from the start.
  void play(double seconds) {
    ASSERT_TRUE(p.SbStart());
    start_frame = host.frames();
    m.advance(static_cast<Time>(seconds * kSecond));
    m.sound_blaster()->render_to_now();
  }
  // One side of the PCM since the start (left 0, right 1).
  std::vector<int16_t> side(int side) const {
    std::vector<int16_t> s;
    for (size_t i = start_frame; i < host.frames(); ++i) s.push_back(host.pcm[2 * i + side]);
    return s;
  }
  double card_frame_rate() const {
    double bytes = 1e6 / (256 - p.time_constant());
    return p.card().stereo() ? bytes / 2 : bytes;
  }

  test::TempModule file;
  PcmRecorder host;
  Machine m;
  SbPlayer p;
  bool loaded = false;
  size_t start_frame = 0;
};

// Claims ports from the devices behind them, keeping every write and answering reads.
struct PortSpy {
  PortSpy(
      Machine& m, uint16_t first, uint16_t last,
      std::function<uint8_t(uint16_t)> answer = [](uint16_t) { return uint8_t{0xFF}; })
      : answer_(std::move(answer)) {
    PortHandler h;
    h.ctx = this;
    h.in = [](void* spy, uint16_t port) { return static_cast<PortSpy*>(spy)->answer_(port); };
    h.out = [](void* spy, uint16_t port, uint8_t v) {
      static_cast<PortSpy*>(spy)->writes.emplace_back(port, v);
    };
    m.bus().take_over("port spy", first, last, h);
  }
  // The bus keeps the spy's address.
  PortSpy(const PortSpy&) = delete;
  PortSpy& operator=(const PortSpy&) = delete;
  std::vector<std::pair<uint16_t, uint8_t>> writes;

 private:
  std::function<uint8_t(uint16_t)> answer_;
};

using test::square_sample;

// One pattern at speed 1 with a tone on channel 0: the first pass is 64 ticks (about 1.3 s).
inline test::ModuleWriter quick_song() {
  test::ModuleWriter w;
  w.sample(1) = square_sample();
  w.cell(0, 0, 0) = {428, 1, 0xF, 0x01};
  return w;
}

}  // namespace plovika::sbtest
