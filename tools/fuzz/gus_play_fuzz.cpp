// Fuzz target: any bytes as a module file, played by the gus player through the
// emulated card for half a second of virtual time, watched as plovika-play watches it
// (the trace and the first pass's end). Besides the sanitizers' own checks and the checked
// emulated memory of the fuzzers' build, it traps after every update phase when the song state
// or a channel leaves the ranges the player's tables rely on, or when a channel's start or end
// lies outside the card memory its sample was placed in; and when the release leaves a block or
// a file behind. An exception that leaves the target is a finding too (libFuzzer reports the
// abort it ends in), as it is an internal error of plovika-play.
#include <cstdint>
#include <optional>
#include <sstream>

#include "formats/module_layout.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/gus/gus_backend.h"
#include "sound/gus/gus_load.h"
#include "sound/gus/gus_pitch.h"
#include "sound/trace.h"
#include "tools/fuzz/fuzz_file.h"

namespace plovika {
namespace {

using fuzz::check;

constexpr uint16_t kPort = 0x240;
constexpr uint16_t kDma = 5;
constexpr Time kPlayed = kSecond / 2;

void check_channel(const GusSong& song, const GusChannel& c) {
  check(c.volume <= 64 && c.tick_start_volume <= 64);
  check(c.sample <= kGusSamples && c.previous_sample <= kGusSamples);
  check(c.finetune_row <= 15 * 48);
  check(c.arpeggio_index < 3);
  check(c.period < kGusPeriods && c.portamento_target < kGusPeriods);
  if (c.sample == 0) return;
  const GusSample& s = song.samples[c.sample - 1];
  check(c.card_address == s.card_address && c.end <= s.length);
  check(c.card_address + c.end <= kGusCardMemory);
  check(c.sample_offset == 0 || c.sample_offset < c.end);
}

void check_player(const GusPlayer& p) {
  const GusSequencer& s = p.seq();
  check(s.report.order < kGusOrderPositions);
  check(s.state.row <= 64 && s.state.break_row < 64);
  check(s.state.speed >= 1);
  for (int k = 0; k < s.song.channel_count; ++k) check_channel(s.song, s.channel[k]);
}

// Whether the sample headers claim no more data than the file holds. The upload of what a file
// lacks is silence that takes most of an input's time through the emulated DMA; the load fuzzer
// covers it, so this one passes such inputs over and spends its time playing.
bool samples_fit(const uint8_t* data, size_t size) {
  if (size < formats::kModuleHeaderBytes) return true;
  size_t claimed = 0;
  for (int k = 0; k < formats::kModuleSamples; ++k) {
    const uint8_t* h = data + formats::kSampleHeadersOffset + k * formats::kSampleHeaderBytes;
    claimed += 2u * (h[formats::kSampleLengthField] << 8 | h[formats::kSampleLengthField + 1]);
  }
  return claimed <= size;
}

}  // namespace
}  // namespace plovika

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika;
  if (!samples_fit(data, size)) return 0;
  std::optional<MachineConfig> config = fuzz::input_machine(data, size);
  if (!config) return 0;
  config->gus = true;
  config->gus_port = kPort;
  config->gus_dma = kDma;
  Machine m(*config);
  fuzz::QuietHost host;
  m.attach_host(&host);
  {
    GusBackend music(m);
    music.init(kPort, kDma, 0, 0, kCardGus);
    const bool loaded = music.load(fuzz::kFileName, -static_cast<int32_t>(size));
    check(m.dos().open_files() == 0);
    if (loaded && music.start()) {
      std::ostringstream lines;
      TraceWriter trace(lines);
      FirstPass pass;
      music.set_after_tick([&] {
        check_player(music.player());
        trace.tick(music);
        pass.ended(music);
        lines.str({});
      });
      m.advance(kPlayed);
      music.stop();
    }
    music.release();
  }
  check(m.memory().blocks_in_use() == 0);
  return 0;
}
