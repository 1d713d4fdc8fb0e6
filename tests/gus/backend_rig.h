// The gus back-end through the sound system, as the intro and the player command use
// it, on a machine with the emulated gus card at 240h, DMA 5, with the host's PCM kept.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/module_writer.h"
#include "platform/gus.h"
#include "sound/system/music.h"
#include "tests/support/sb_support.h"

namespace plovika::test {

inline MachineConfig gus_config(const std::string& dir) {
  MachineConfig c;
  c.directory = dir;
  c.gus = true;
  c.gus_port = 0x240;
  c.gus_dma = 5;
  return c;
}

struct GusRig {
  explicit GusRig(const ModuleWriter& w) : GusRig(w.bytes()) {}
  explicit GusRig(const std::vector<uint8_t>& bytes, const char* name = "SONG.MOD")
      : file(bytes, name), m(gus_config(file.dir())), music(m) {
    m.attach_host(&host);
    music.MusicInit(0x240, 5, 22000, 7, kCardGus);
    music.MusicLoad(file.name(), file.offset(), kCardGus);
    music.MusicSetVolume(255, kCardGus);
  }
  ~GusRig() {
    if (started) music.MusicStop(kCardGus);
  }

  SongWatch& song() { return *music.watch(kCardGus); }
  void start() {
    music.MusicStart(kCardGus);
    started = music.playing();
    ASSERT_TRUE(started);
    start_frame = host.frames();
  }
  // Starts, lets `seconds` of virtual time pass, and has the card render all of it.
  void play(double seconds) {
    start();
    m.advance(static_cast<Time>(seconds * kSecond));
    m.gus()->render_to_now();
  }
  // One side of the PCM since the start (left 0, right 1).
  std::vector<int16_t> side(int side) const {
    std::vector<int16_t> s;
    for (size_t i = start_frame; i < host.frames(); ++i) s.push_back(host.pcm[2 * i + side]);
    return s;
  }
  double rate() { return m.gus()->output_rate(); }

  TempModule file;
  sbtest::PcmRecorder host;
  Machine m;
  SoundSystem music;
  bool started = false;
  size_t start_frame = 0;
};

}  // namespace plovika::test
