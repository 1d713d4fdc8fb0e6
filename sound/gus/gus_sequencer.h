// The gus player's own sequencer: it reads the rows of the loaded song, sets samples
// and notes on the channel records and runs its effects. It touches no card: after every tick
// each GusChannel holds what the playback writes to its voice (frequency value, volume, pan,
// sample addresses, trigger state).
//
// Its owner builds the frequency table and calls GusSequencerStart at every start, then
// GusSequencerTick whenever its clock completes a tick; the tempo effect changes its tick step.
#pragma once

#include <cstdint>

#include "sound/gus/gus_pitch.h"
#include "sound/gus/gus_song.h"

namespace plovika {

class Memory;

// The clock adds the tick step at each of its 1024 interrupts per second; a carry out of 32
// bits is a tick, so n << 22 gives n ticks per second.
inline constexpr int kGusTickStepShift = 22;
inline constexpr uint32_t kGusStartTickStep = 50u << kGusTickStepShift;

// Where the last tick was in the song, for whoever watches it play; the sequencer itself never
// reads it back.
struct GusTickReport {
  uint16_t order = 0;       // the position of the row last read
  uint16_t row = 0;         // the row last read
  bool row_read = false;    // the last tick was a row step
  bool loop_jump = false;   // the last tick ended its row with a pattern loop's jump
  uint8_t loop_target = 0;  // the row that jump went back to
  bool jump_taken = false;  // the last tick began with a pending jump
};

struct GusSequencer {
  explicit GusSequencer(Memory& mem) : memory(mem) {}
  Memory& memory;  // where the track store lives
  GusSong song;
  GusChannel channel[kGusMaxChannels];
  GusSongState state;
  GusFrequencyTable frequency;
  uint32_t tick_step = kGusStartTickStep;
  GusTickReport report;
  // A seek asked for by a player command: the next tick is a row step that starts this order
  // position (-1: none); a song start leaves it.
  int pending_jump = -1;
};

// The song state of a start: song end clear, row 64 (so the first tick starts position 0),
// next position 0, speed 6, tick countdown 1.
void GusSequencerStart(GusSequencer& s);
// One tick: when the countdown runs out a row step, or a repetition of a delayed row; an effect
// step otherwise.
void GusSequencerTick(GusSequencer& s);

// Steps of a tick, for the tick and for tests.
void GusRowStep(GusSequencer& s);
void GusEffectStep(GusSequencer& s);

}  // namespace plovika
