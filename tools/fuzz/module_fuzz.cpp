// Fuzz target: any bytes as a module file, loaded and played for a few hundred ticks. Besides
// the sanitizers' own checks it traps when the engine leaves the ranges its tables and the
// mixer rely on.
#include <cstdint>
#include <optional>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_mixer.h"
#include "sound/sb/sb_sequencer.h"
#include "sound/tables.h"
#include "tools/fuzz/fuzz_file.h"

namespace plovika {
namespace {

using fuzz::check;

constexpr int kTicks = 400;

void check_state(const SbSequencer& e) {
  const SbSongState& s = e.state;
  check(s.speed >= 1 && s.speed <= 31);
  check(s.row < kRowsPerPattern);
  check(s.order_position < kOrderPositions);
  check(s.break_row < kRowsPerPattern);
  check(s.tick_divisor >= 12 && s.tick_divisor <= 34);
  uint32_t store_end = e.song.sample_segment + e.song.sample_store_bytes / 16;
  for (int k = 0; k < e.song.channel_count; ++k) {
    const ChannelState& c = e.channel[k];
    check(c.volume <= 64 && c.output_volume <= 64);
    check(c.finetune <= 15);
    check(c.effect <= 15);
    check(c.instrument <= kSampleCount);
    check(c.period <= 4095);
    // A voice plays from the sample store only.
    check(c.sample == 0 || (c.sample >= e.song.sample_segment && c.sample <= store_end));
    check(c.loop_end == 0 || c.loop_start < c.loop_end);
  }
}

// The card side of the mixer: the play position moves on by one tick's output per tick.
struct MovingOutput : MixOutput {
  const Mixer* mx = nullptr;
  uint16_t position = 0;
  uint16_t ReadPlayPosition() override { return position; }
  void StartTransfer() override {}
  void advance() {
    position = static_cast<uint16_t>((position + mx->bytes_per_tick) % mx->ring_size & ~1u);
  }
};

// The mixer as the Sound Blaster player sets it up for `rate` (stereo or mono).
void set_up_mixer(SbSequencer& e, Mixer& mx, uint16_t rate, bool stereo) {
  MixBlockLayout l = place_mix_block(e.song.mix_segment);
  MixRates r = derive_mix_rates(rate, stereo);
  mx.stereo = stereo;
  mx.ring_start = l.output_offset;
  mx.table_offset = l.table_offset;
  mx.bytes_per_tick = r.bytes_per_tick;
  mx.lead = r.lead;
  mx.ring_size = r.ring_size;
  mx.write_position = mx.ring_start;
  BuildVolumeTable(e.m.memory(), e.song.mix_segment, mx, e.song.channel_count);
}

}  // namespace
}  // namespace plovika

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika;
  std::optional<MachineConfig> config = fuzz::input_machine(data, size);
  if (!config) return 0;
  Machine m(*config);
  SbSequencer e(m);
  // The loader skips the title, so its first bytes choose the mixing rate (within what the
  // player accepts, 4,000 to 26,265 Hz) and mono or stereo.
  auto rate = static_cast<uint16_t>(size >= 2 ? 4000 + (data[0] << 8 | data[1]) % 22266 : 22222);
  bool stereo = size >= 3 && (data[2] & 1);
  if (SbLoad(e, fuzz::kFileName, -static_cast<int32_t>(size))) {
    check(e.song.track_count >= 1 && e.song.track_count <= kMaxTracks);
    SequencerReset(e);
    e.step_constant = step_constant(rate);
    Mixer mx;
    set_up_mixer(e, mx, rate, stereo);
    MovingOutput out;
    out.mx = &mx;
    e.player_state = kPlayerRunning;
    for (int i = 0; i < kTicks; ++i) {
      SequencerTick(e);
      check_state(e);
      MixTick(e, mx, out);
      out.advance();
    }
  }
  SbRelease(e);
  check(m.memory().blocks_in_use() == 0);
  check(m.dos().open_files() == 0);
  return 0;
}
