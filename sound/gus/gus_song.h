// The song as the gus player holds it: what its loader fills, what its sequencer
// reads and its channel records, which carry each tick's result to the card's voices.
//
// Unlike the Sound Blaster player's load, the stored cells are the module's four bytes as they
// are (the period stays a period and is mapped to a note while playing), and the sample data
// live in the card's memory, not in the computer's.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace plovika {

inline constexpr int kGusMaxChannels = 32;
inline constexpr int kGusSamples = 31;
inline constexpr int kGusOrderPositions = 128;
inline constexpr int kGusTrackBytes = 256;  // 64 cells of 4 bytes
inline constexpr int kGusMaxTracks = 256;

struct GusSample {
  uint32_t card_address = 0;  // 0 for an empty sample
  uint16_t length = 0;        // bytes
  uint16_t volume = 0;        // 0..64
  uint16_t finetune = 0;      // 0..15
  uint16_t loop_start = 0;    // bytes
  uint16_t loop_length = 0;   // bytes
};

struct GusSong {
  uint16_t channel_count = 4;  // 1 to 32
  uint16_t pattern_size = 0;
  uint8_t song_length = 0;
  uint8_t restart_position = 0;
  uint8_t order[kGusMaxChannels][kGusOrderPositions] = {};  // track per channel and position
  uint16_t track_count = 0;
  GusSample samples[kGusSamples] = {};  // samples 1..31 at index 0..30
  uint32_t next_card_address = 0;
  bool loaded = false;  // the last load read the whole song

  // DOS memory blocks, by segment; 0 = not held.
  uint16_t track_segment = 0;    // track n at offset 256 * n, cells as stored in the module
  uint16_t pattern_segment = 0;  // the loader's pattern buffer, while it loads
  uint16_t staging_segment = 0;  // the loader's 128 KB staging buffer, while it uploads
};

// The position in the song; the sequencer's own state.
struct GusSongState {
  uint16_t speed = 6;
  uint16_t tick_countdown = 1;
  uint16_t row = 64;
  uint16_t next_order = 0;
  uint16_t break_row = 0;  // or, for a pattern loop's jump, the row it goes back to
  bool song_end = false;
  uint16_t order = 0;           // the position being played
  uint8_t delay_count = 0;      // repetitions of the current row still to come
  uint8_t delay_request = 0;    // a pattern delay's, taken over at the end of its row
  bool loop_jump = false;       // a pattern loop goes back at the end of the row
  bool position_break = false;  // a jump or break in this row: the position changes next
  // The next order position is where play starts (the song's start, a seek), not one it moves
  // on to: it plays as it is (see next_order_position).
  bool starting = true;
};

// One channel, as the sequencer leaves it for the card after every tick.
struct GusChannel {
  uint32_t card_address = 0;
  uint16_t frequency = 0;  // the voice's frequency register value
  uint16_t volume = 0;     // 0..64
  uint16_t tick_start_volume = 0;
  uint16_t finetune_row = 0;  // 48 * finetune: the first entry of its row of periods
  uint16_t loop_start = 0;
  uint16_t loop_length = 0;
  uint16_t end = 0;     // where the voice stops or loops back, from the sample's start
  uint16_t period = 0;  // without vibrato or arpeggio; 0 = none
  uint8_t effect = 0;
  uint8_t parameter = 0;
  uint8_t vibrato_position = 0;
  uint8_t vibrato_depth = 0;
  uint8_t vibrato_speed = 0;  // in the upper four bits
  uint16_t portamento_target = 0;
  uint16_t portamento_speed = 0;
  uint16_t ticks_in_row = 0;
  uint16_t sample = 0;  // 1..31; 0 before the first sample number
  uint16_t previous_sample = 0;
  uint16_t arpeggio[3] = {};
  uint16_t arpeggio_index = 0;
  uint8_t trigger = 0;         // kGusTriggerNone, kGusTriggerSample or kGusTriggerNote
  uint8_t pan = 0;             // upper four bits applied to the voice, lower four wanted
  uint16_t voice_mode = 0;     // 0 play once, 8 loop
  uint16_t sample_offset = 0;  // where the voice is to (re)start; 0 = none
  uint16_t track_pointer = 0;
  uint8_t loop_start_row = 0;  // where the channel's pattern loop goes back to
  uint8_t loop_count = 0;      // the loop's repeats still to come; 0 when none runs
};

// The offset of a channel's last byte, where an offset beyond the sample is moved. An empty
// sample (end 0) has no last byte: its start stands in, rather than an offset that wraps round
// to 65,535 and points into whatever lies behind it.
inline uint16_t gus_last_byte(const GusChannel& c) {
  return c.end == 0 ? uint16_t{0} : static_cast<uint16_t>(c.end - 1);
}

inline constexpr uint8_t kGusTriggerNone = 0;
inline constexpr uint8_t kGusTriggerSample = 1;  // a new sample without a note
inline constexpr uint8_t kGusTriggerNote = 2;    // a new note: the voice restarts

}  // namespace plovika
