// The extended effects E0 to EF. Each runs on every tick of its row, with y, and decides for
// itself on which tick it acts; on a pattern delay's repeats tick 0 comes again, so the
// tick-0 effects act again there (all but the delay itself).
#include <algorithm>

#include "sound/sb/sb_effects.h"

namespace plovika {
namespace {

void nothing(SbSequencer&, ChannelState&, uint8_t) {}

// The amount comes from the whole parameter, not from y, so the mask must be set just before the
// call: 0x13 & 15 = 3.
void fine_portamento_up(SbSequencer& e, ChannelState& c, uint8_t) {
  if (e.state.tick != 0) return;
  e.state.fine_slide_mask = 15;
  portamento_up(e, c);
}

void fine_portamento_down(SbSequencer& e, ChannelState& c, uint8_t) {
  if (e.state.tick != 0) return;
  e.state.fine_slide_mask = 15;
  portamento_down(e, c);
}

void glissando_control(SbSequencer&, ChannelState& c, uint8_t y) { c.glissando = y; }

// Replaces the vibrato half and keeps the tremolo half in the high nibble.
void vibrato_waveform(SbSequencer&, ChannelState& c, uint8_t y) {
  c.wave_control = static_cast<uint8_t>((c.wave_control & 0xF0) | y);
}

void set_finetune(SbSequencer&, ChannelState& c, uint8_t y) { c.finetune = y; }

// y = 0 marks the row; otherwise y counts the jumps back. With y = 2 the count goes to 2 and
// jumps, to 1 and jumps, then to 0 and plays on, so the section is heard three times. Start row
// and count belong to the channel, the jump to the whole song.
void pattern_loop(SbSequencer& e, ChannelState& c, uint8_t y) {
  if (e.state.tick != 0) return;
  if (y == 0) {
    c.loop_start_row = e.state.row;
    return;
  }
  if (c.loop_count == 0) {
    c.loop_count = y;
  } else if (--c.loop_count == 0) {
    return;
  }
  e.state.break_row = c.loop_start_row;
  e.state.loop_jump = 1;
}

void tremolo_waveform(SbSequencer&, ChannelState& c, uint8_t y) {
  c.wave_control = static_cast<uint8_t>((c.wave_control & 0x0F) | y << 4);
}

// With y = 3 and 6 ticks it acts on ticks 0 and 3. Testing y first avoids a division by zero.
void retrigger(SbSequencer& e, ChannelState& c, uint8_t y) {
  if (y != 0 && e.state.tick % y == 0) restart(c);
}

void fine_volume_up(SbSequencer& e, ChannelState& c, uint8_t y) {
  if (e.state.tick != 0) return;
  c.volume = static_cast<uint8_t>(std::min(c.volume + y, 64));
  c.output_volume = c.volume;
}

void fine_volume_down(SbSequencer& e, ChannelState& c, uint8_t y) {
  if (e.state.tick != 0) return;
  c.volume = static_cast<uint8_t>(std::max(c.volume - y, 0));
  c.output_volume = c.volume;
}

// Only the volume goes to 0; the sample plays on unheard, and a later volume effect can bring it
// back.
void note_cut(SbSequencer& e, ChannelState& c, uint8_t y) {
  if (e.state.tick != y) return;
  c.volume = 0;
  c.output_volume = 0;
}

// A y that the row's ticks never reach means the note does not start.
void note_delay(SbSequencer& e, ChannelState& c, uint8_t y) {
  if (e.state.tick != y || c.note == 0) return;
  start_note(e, c);
  restart(c);
}

// A running delay blocks a new request; otherwise its repeats of tick 0 would ask again without
// end.
void pattern_delay(SbSequencer& e, ChannelState&, uint8_t y) {
  if (e.state.tick != 0 || e.state.pattern_delay_count != 0) return;
  e.state.pattern_delay_request = static_cast<uint8_t>(y + 1);
}

}  // namespace

// The first pass runs to the end of the sample, even with a loop. With length 1000 and a loop of
// 300 bytes at 200, `end` is 1000 and `loop_end` 500.
void restart(ChannelState& c) {
  c.position = 0;
  c.fraction = 0;
  c.end = c.instrument_length;
  c.loop_start = c.instrument_loop_start;
  c.loop_end = c.instrument_loop_length != 0
                   ? static_cast<uint16_t>(c.instrument_loop_start + c.instrument_loop_length)
                   : 0;
}

const ExtendedHandler ExtendedHandlers[16] = {
    nothing,          fine_portamento_up, fine_portamento_down, glissando_control,
    vibrato_waveform, set_finetune,       pattern_loop,         tremolo_waveform,
    nothing,          retrigger,          fine_volume_up,       fine_volume_down,
    note_cut,         note_delay,         pattern_delay,        nothing,
};

}  // namespace plovika
