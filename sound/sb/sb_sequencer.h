// The sequencer of the Sound Blaster player: the loaded song, the eight
// channel records and the song position, moved forward one tick at a time by SequencerTick.
// The gus player has a sequencer of its own and shares none of this.
//
// Its owner (the Sound Blaster output) loads a module into it with SbLoad, sets the step
// constant from its mixing rate, calls SequencerReset at start and SequencerTick every
// `tick_divisor` interrupts of the 1024 Hz clock, and watches `player_state`: the sequencer sets
// it to kPlayerSongEnded when the song ends, and does nothing from then on.
#pragma once

#include <cstdint>

#include "sound/sb/sb_song.h"

namespace plovika {

class Machine;

enum PlayerState : uint8_t {
  kPlayerStopped = 0,
  kPlayerStarted = 1,
  kPlayerRunning = 2,
  kPlayerSongEnded = 3,
};

inline constexpr uint8_t kStartTickDivisor = 20;

// The song position, one set for the player.
struct SbSongState {
  uint8_t speed = 6;  // ticks per row, 1..31
  uint8_t tick = 0;   // tick within the row
  uint8_t row = 0;
  uint8_t order_position = 0;
  uint8_t pattern_delay_count = 0;    // remaining repetitions of the current row
  uint8_t pattern_delay_request = 0;  // taken over at the end of the row
  uint8_t loop_jump = 0;
  uint8_t break_row = 0;
  uint8_t break_flag = 0;
  uint8_t fine_slide_mask = 255;             // 15 while a fine slide runs
  uint8_t tick_divisor = kStartTickDivisor;  // clock interrupts per tick
};

// What the last tick did to the song position, for traces and the end-of-pass detector.
struct SbTickReport {
  uint8_t order = 0;  // the position of the row last read
  uint8_t row = 0;
  bool row_read = false;    // the last tick read that row
  bool loop_jump = false;   // the last tick ended its row with a pattern-loop jump
  uint8_t loop_target = 0;  // the row that jump went back to
  bool jump_taken = false;  // the last tick began with a pending jump
};

struct SbSequencer {
  explicit SbSequencer(Machine& machine) : m(machine) {}
  Machine& m;
  SongData song;
  ChannelState channel[kMaxChannels];
  SbSongState state;
  uint8_t player_state = kPlayerStopped;
  uint32_t step_constant = 0;  // step_constant(mixing rate), set by the owner before playing
  SbTickReport report;
  // A seek asked for by a player command: the next tick starts this order position at row 0
  // (-1: none). SequencerReset leaves it, so it may be asked for before the song starts.
  int pending_jump = -1;
};

// Puts the song position and every channel record back to their start values.
void SequencerReset(SbSequencer& e);
// Plays one tick, first taking a pending jump.
void SequencerTick(SbSequencer& e);

}  // namespace plovika
