// A module as the Sound Blaster player holds it after loading: order tables per channel, the
// track store and the sample store in DOS memory blocks, the sample table, and the channel
// records its sequencer fills.
//
// A stored cell is 4 bytes: a little-endian 16-bit field with the note field in bits 0..11
// and the effect number in bits 12..15, then the sample number, then the effect parameter.
// A track is the 64 cells of one channel column (256 bytes); identical columns are stored once.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "sound/module_format.h"

namespace plovika {

inline constexpr int kTrackBytes = 256;
inline constexpr int kMaxTracks = 256;
// The mix block holds the mixer's output area and its volume table.
inline constexpr uint32_t kMixBlockBytes = 24 * 1024;

struct SampleInfo {
  uint16_t length = 0;       // bytes; 0 = empty
  uint8_t volume = 0;        // 0..64
  uint8_t finetune = 0;      // 0..15
  uint16_t loop_start = 0;   // bytes
  uint16_t loop_length = 0;  // bytes
  // Byte offset of the data from the start of the sample store, a multiple of 16. The segment
  // a channel plays it from is sample_segment + data / 16 (see sample_segment).
  uint32_t data = 0;
};

struct SongData {
  uint16_t channel_count = 0;  // 4 or 8
  uint8_t song_length = 0;
  uint8_t restart_position = 0;  // 0 after every load
  // Track number that each channel plays at each order position; 0 beyond the channel count.
  uint8_t order[kMaxChannels][kOrderPositions] = {};
  uint16_t track_count = 0;
  SampleInfo samples[kSampleCount] = {};  // samples 1..31 at index 0..30

  // DOS memory blocks, by segment; 0 = not reserved.
  uint16_t mix_segment = 0;     // 24 KB for the mixer
  uint16_t track_segment = 0;   // track n at offset 256 * n
  uint16_t sample_segment = 0;  // the data of all samples
  uint32_t sample_store_bytes = 0;

  bool loaded = false;  // the last load succeeded
};

struct StoredCell {
  uint16_t note = 0;  // 12 bits
  uint8_t effect = 0;
  uint8_t sample = 0;
  uint8_t parameter = 0;
};

// The cell of `track` at `row`, read from the track store in `memory`.
inline StoredCell read_cell(const Memory& memory, const SongData& song, int track, int row) {
  uint32_t at = linear(song.track_segment, static_cast<uint16_t>(kTrackBytes * track + 4 * row));
  uint16_t field = memory.read16(at);
  return {static_cast<uint16_t>(field & 0x0FFF), static_cast<uint8_t>(field >> 12),
          memory.read8(at + 2), memory.read8(at + 3)};
}

// The segment from which sample number s (1..31) plays.
inline uint16_t sample_segment(const SongData& song, int s) {
  return static_cast<uint16_t>(song.sample_segment + song.samples[s - 1].data / 16);
}

// The per-channel record of the Sound Blaster player. The sequencer and the effects
// write it; the software mixer reads the voice fields and advances the position as it renders.
//
// Sample references are segments in the machine's memory. Every sample's data begins on a
// 16-byte boundary of the sample store (a DOS memory block), so a sample is named exactly by
// the segment of its first byte, and byte `position` of the playing sample lies at the linear
// address linear(sample, position). A 16-bit position thus wraps inside its 64 KiB window, as
// a real-mode far pointer would. Segment 0 means "none": no block is ever given out there.
struct ChannelState {
  // --- the current cell ---
  uint16_t note = 0;   // note code, or a period in a tone-portamento cell; 0 = no note
  uint8_t effect = 0;  // 0..15
  uint8_t parameter = 0;

  // --- the instrument last set by a sample number ---
  uint16_t instrument_data = 0;         // segment of its data; 0 = none set yet
  uint16_t instrument_length = 0;       // bytes
  uint16_t instrument_loop_start = 0;   // bytes; 0 when it has no loop
  uint16_t instrument_loop_length = 0;  // bytes; 0 when it has no loop
  uint8_t instrument = 0;               // its sample number, 1..31, for tracing; 0 = none

  // --- pitch, volume and effect memories ---
  uint16_t period = 0;               // without vibrato or arpeggio offsets
  uint8_t finetune = 0;              // 0..15; 8..15 are -8..-1
  uint8_t volume = 0;                // 0..64, without tremolo
  uint8_t portamento_direction = 1;  // 0: the period grows towards the target; 1: it shrinks
  uint8_t portamento_speed = 0;
  uint16_t portamento_target = 0;  // 0 = no slide pending
  uint8_t vibrato_command = 0;     // speed in bits 7..4, depth in bits 3..0
  uint8_t vibrato_position = 0;
  uint8_t tremolo_command = 0;
  uint8_t tremolo_position = 0;
  // Bits 1..0 vibrato waveform, bit 2 reset the vibrato on a new note; bits 5..4 tremolo
  // waveform, bit 6 reset the tremolo on a new note.
  uint8_t wave_control = 0;
  uint8_t glissando = 0;  // bits 3..0 not 0: tone portamento moves in semitones
  uint8_t sample_offset_memory = 0;
  uint8_t loop_start_row = 0;
  uint8_t loop_count = 0;

  // --- voice fields, shared with the mixer ---
  uint16_t step = 0;          // sample bytes per output sample, 8.8 fixed point
  uint8_t fraction = 0;       // fractional part of the position, in 1/256
  uint8_t output_volume = 0;  // volume heard, 0..64
  uint16_t sample = 0;        // segment of the data being played; 0 = the channel is silent
  uint16_t position = 0;      // byte index into the sample
  uint16_t loop_start = 0;    // where playing resumes after a wrap
  uint16_t loop_end = 0;      // end of the loop; 0 = no loop
  uint16_t end = 0;           // position at which the current pass ends (exclusive)
};

}  // namespace plovika
