// A module as the Sound Blaster player holds it after loading: order tables per channel, the
// track store and the sample store in DOS memory blocks, and the sample table.
//
// A stored cell is 4 bytes: a little-endian 16-bit field with the note field in bits 0..11
// and the effect number in bits 12..15, then the sample number, then the effect parameter.
// A track is the 64 cells of one channel column (256 bytes); identical columns are stored once.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "sound/module_format.h"
#include "sound/sb/sb_channel.h"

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

}  // namespace plovika
