// Pitch for the gus player: the nearest note of a period, the card's frequency
// value of every period and the vibrato wave. The frequency values are worked out once per
// start, so a tick turns a period into a register value by one lookup.
#pragma once

#include <array>
#include <cstdint>

#include "sound/gus/gus_card.h"

namespace plovika {

// Periods 0..908: every period the finetune rows can produce, with a little room.
inline constexpr int kGusPeriods = 909;

// Half a sine wave, slightly rounder than the Sound Blaster player's.
extern const std::array<uint8_t, 32> GusVibratoTable;

// The card's frequency-control value for a sample played at each period.
struct GusFrequencyTable {
  std::array<uint16_t, kGusPeriods> value = {};

  // With 14 voices v(p) = floor(3,579,364 / p) * 100 / 4,300, rounded to nearest; 0 below
  // period 54. More voices update each less often, so the values grow by voices / 14.
  void build(int voices = kGusActiveVoices);
  void clear() { value.fill(0); }
  // Periods never pass 907; the clamp only keeps a corrupt record inside the table.
  uint16_t operator[](uint16_t period) const {
    return value[period < kGusPeriods ? period : kGusPeriods - 1];
  }
};

// The note index 0..47 in finetune row 0 nearest to period p, by bisection: a tie goes to the
// shorter period, and anything at or below the row's shortest period gives 47.
int FindNearestNote(uint16_t p);

}  // namespace plovika
