// The gus player's effects: what each effect number does at its row and on the ticks
// after it, dispatched through tables indexed by effect number (and, for effect 14, by the
// parameter's upper four bits).
#pragma once

#include <cstdint>

#include "sound/gus/gus_sequencer.h"

namespace plovika {

inline constexpr uint8_t kGusEffectExtended = 14;
inline constexpr uint8_t kGusNoteCut = 0xC;    // ECy, as the upper parameter bits
inline constexpr uint8_t kGusNoteDelay = 0xD;  // EDy

inline bool is_extended(uint8_t effect, uint8_t parameter, uint8_t which) {
  return effect == kGusEffectExtended && parameter >> 4 == which;
}

// The channel's effect, at the row that set it.
void GusRowAction(GusSequencer& s, GusChannel& c);
// The channel's effect, on a tick after its row.
void GusTickAction(GusSequencer& s, GusChannel& c);
// The channel's effect, on the first tick of a repetition of its row: the extended effects act
// as at the row (fine slides and fine volume changes again, the loop counts again), the others
// as on a tick after it.
void GusRepeatAction(GusSequencer& s, GusChannel& c);

}  // namespace plovika
