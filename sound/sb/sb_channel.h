// The per-channel record of the software-mixing player's engine. The sequencer and the effects
// write it; the software mixer reads the voice fields and advances the position as it renders.
//
// Sample references are segments in the machine's memory. Every sample's data begins on a
// 16-byte boundary of the sample store (a DOS memory block), so a sample is named exactly by
// the segment of its first byte, and byte `position` of the playing sample lies at the linear
// address linear(sample, position). A 16-bit position thus wraps inside its 64 KiB window, as
// a real-mode far pointer would. Segment 0 means "none": no block is ever given out there.
#pragma once

#include <cstdint>

#include "sound/module_format.h"

namespace plovika {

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
