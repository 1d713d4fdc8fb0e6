// The channel effects: for each effect number a handler for the tick on which the row is read
// and one for the other ticks of the row, and for effect 14 a table of sixteen extended
// handlers that run on every tick and decide themselves on which tick to act.
#pragma once

#include <cstdint>

#include "sound/sb/sb_sequencer.h"

namespace plovika {

using EffectHandler = void (*)(SbSequencer& e, ChannelState& c);
using ExtendedHandler = void (*)(SbSequencer& e, ChannelState& c, uint8_t y);

extern const EffectHandler FirstTickHandlers[16];
extern const EffectHandler OtherTickHandlers[16];
extern const ExtendedHandler ExtendedHandlers[16];

// step := step constant / period (0 for period 0).
void recompute_step(const SbSequencer& e, ChannelState& c);
// The step for a period other than the channel's own; the period stays.
void step_from(const SbSequencer& e, ChannelState& c, uint16_t period);
// A row's note with effect 3 or 5 only aims the slide at the note's period.
void set_portamento_target(ChannelState& c, uint16_t period);
// The sound the channel plays begins again from its start (retrigger and note delay).
void restart(ChannelState& c);
// A note begins on the channel with its instrument.
void start_note(const SbSequencer& e, ChannelState& c);
void portamento_up(SbSequencer& e, ChannelState& c);
void portamento_down(SbSequencer& e, ChannelState& c);

}  // namespace plovika
