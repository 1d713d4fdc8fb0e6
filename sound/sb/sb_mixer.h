// The software mixer of the Sound Blaster player: renders the channels' voice fields into the
// 8-bit output ring that the card plays by DMA, one lead ahead of the card's play position.
//
// Resampling takes the byte at the whole part of the position (no interpolation); volume is a
// table look-up; there is no clipping, because the table is scaled so that the channels that
// share an output byte always fit a signed byte. Two output samples are rendered per loop step
// and packed into one 16-bit store or addition.
//
// The mixer knows nothing of the card but the play position, so it runs on plain memory given
// any MixOutput.
#pragma once

#include <cstdint>

#include "sound/sb/sb_sequencer.h"

namespace plovika {

class Memory;

inline constexpr uint16_t kOutputAreaBytes = 8192;
inline constexpr uint16_t kVolumeTableBytes = 64 * 256;

// Where the output area and the volume table lie in the mix block: the output area must not
// cross a 64 KiB physical page, which the DMA controller cannot do.
struct MixBlockLayout {
  uint16_t output_offset;
  uint16_t table_offset;
};
MixBlockLayout place_mix_block(uint16_t mix_segment);

struct Mixer {
  uint16_t write_position = 0;  // offset in the mix block of the next byte written
  uint16_t bytes_per_tick = 0;  // output of one tick at the initial tick divisor
  uint16_t lead = 0;            // how far ahead of the play position the ring is filled
  uint16_t ring_size = 0;
  uint16_t ring_start = 0;    // offset of the output area (and ring) in the mix block
  uint16_t table_offset = 0;  // offset of the volume table in the mix block
  uint8_t master_volume = 255;
  bool stereo = false;
  uint32_t muted = 0;  // bit k: channel k is rendered silent, so it stays in step
};

// The rate-derived values for a mixing rate (Hz): bytes per tick, lead and ring size, in the
// 16-bit arithmetic the player uses.
struct MixRates {
  uint32_t step_constant;
  uint16_t bytes_per_tick;
  uint16_t lead;
  uint16_t ring_size;
};
MixRates derive_mix_rates(uint16_t rate, bool stereo);

// The card side the mixer needs: where the card plays now, and the start of the output.
class MixOutput {
 public:
  virtual ~MixOutput() = default;
  // Even byte offset in the ring of the next byte the card plays.
  virtual uint16_t ReadPlayPosition() = 0;
  virtual void StartTransfer() = 0;
};

// Fills the volume table: 64 rows (volume 1..64) of 256 entries, one per sample byte.
void BuildVolumeTable(Memory& memory, uint16_t mix_segment, const Mixer& mx, int channels);

// Renders the next stretch of output: a tick's worth in player states 0 and 1, otherwise up to
// one lead ahead of the play position. In state 1 it then starts the card (state 2).
void MixTick(SbSequencer& e, Mixer& mx, MixOutput& out);

// Master volume from the volume v of the sound system interface: (v x (v + 1)) >> 8.
void SbSetVolume(Mixer& mx, uint8_t v);

}  // namespace plovika
