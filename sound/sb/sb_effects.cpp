// Effects 0 to 15: one function per effect and the two tables the sequencer dispatches through.
#include "sound/sb/sb_effects.h"

#include <algorithm>

#include "sound/tables.h"

namespace plovika {
namespace {

uint8_t param_x(const ChannelState& c) { return c.parameter >> 4; }
uint8_t param_y(const ChannelState& c) { return c.parameter & 15; }

// New speed and depth from a non-zero parameter, nibble by nibble: a zero nibble keeps memory.
void update_command(uint8_t& command, uint8_t parameter) {
  // With 0x48 in memory, parameter 0x30 gives 0x38: a new speed and the old depth.
  if (parameter == 0) return;
  if (parameter & 0x0F) command = static_cast<uint8_t>((command & 0xF0) | (parameter & 0x0F));
  if (parameter & 0xF0) command = static_cast<uint8_t>((command & 0x0F) | (parameter & 0xF0));
}

// The phase counts as positive on 1..127 and negative on 0 and 128..255.
bool positive_half(uint8_t position) { return position >= 1 && position <= 127; }

// One point of the waveform `wave` (0 sine, 1 ramp, 2 and 3 square) at phase `position`.
int waveform(uint8_t wave, uint8_t position) {
  // Each half of the 256-step phase walks the same 32 points, four phase steps to a point. The
  // sign is not in the result; callers take it from positive_half.
  int i = (position / 4) & 31;
  switch (wave & 3) {
    case 0:
      return VibratoTable[static_cast<size_t>(i)];
    case 1:
      // Phase 64 gives 128, to be added; phase 192 gives 255 - 128 = 127, to be subtracted.
      return positive_half(position) ? i * 8 : 255 - i * 8;
    default:
      return 255;
  }
}

// Only the step changes, never `period`, so the next recompute_step brings back the plain pitch.
// With command 0x48 and a square wave the period swings by 8 * 255 / 128 = 15, and the phase moves
// 16 a tick, a full cycle in 16 ticks.
void vibrato(SbSequencer& e, ChannelState& c) {
  uint8_t pos = c.vibrato_position;
  int delta = (c.vibrato_command & 15) * waveform(c.wave_control & 3, pos) / 128;
  // The positive half deepens the note. Below period 0 the 16-bit period wraps, as it always did.
  int p = positive_half(pos) ? c.period + delta : c.period - delta;
  step_from(e, c, static_cast<uint16_t>(p));
  c.vibrato_position = static_cast<uint8_t>(pos + 4 * (c.vibrato_command >> 4));
}

// Swings `output_volume` around `volume`, which stays as the base for the next tick. The positive
// half makes the note quieter, and the clamp keeps the result in 0..64.
void tremolo(ChannelState& c) {
  uint8_t pos = c.tremolo_position;
  // The shift also brings down the reset flag of bit 6; waveform masks it off.
  int delta = (c.tremolo_command & 15) * waveform(c.wave_control >> 4, pos) / 64;
  int v = positive_half(pos) ? c.volume - delta : c.volume + delta;
  c.output_volume = static_cast<uint8_t>(std::clamp(v, 0, 64));
  c.tremolo_position = static_cast<uint8_t>(pos + 4 * (c.tremolo_command >> 4));
}

// The high nibble wins: 0x25 slides up by 2 and ignores the 5. Even a parameter of 0 copies
// `volume` to `output_volume`, which ends a tremolo's offset.
void volume_slide(ChannelState& c) {
  if (param_x(c) != 0) {
    c.volume = static_cast<uint8_t>(std::min(c.volume + param_x(c), 64));
  } else {
    c.volume = static_cast<uint8_t>(std::max(c.volume - param_y(c), 0));
  }
  c.output_volume = c.volume;
}

// Moves the period by one tick's worth and lands exactly on the target instead of passing it. From
// 428 to 404 at speed 10 it goes 418, 408, 404; the target is then cleared, so later calls return
// at once. The sums are done in int, so a step below 0 counts as past the target and does not
// wrap.
void tone_portamento_slide(SbSequencer& e, ChannelState& c) {
  if (c.portamento_target == 0) return;
  int speed = c.portamento_speed;
  int target = c.portamento_target;
  int p = c.portamento_direction == 0 ? c.period + speed : c.period - speed;
  bool short_of_target = c.portamento_direction == 0 ? target > p : target < p;
  if (short_of_target) {
    c.period = static_cast<uint16_t>(p);
  } else {
    c.period = c.portamento_target;
    c.portamento_target = 0;
  }
  if (c.glissando & 15) {
    // The pitch moves in semitones while the period slides smoothly underneath.
    int i = std::min(find_note(c.finetune, c.period), kNotes - 1);
    // Only the step is rounded to a note. Rounding `period` itself would lose slow slides between
    // two semitones.
    step_from(e, c, period_at(c.finetune, i));
  } else {
    recompute_step(e, c);
  }
}

// --- first tick ---

void first_recompute(SbSequencer& e, ChannelState& c) { recompute_step(e, c); }

// The parameter counts blocks of 256 bytes: 0x12 starts at byte 4608. A parameter of 0 uses the
// last offset again.
void sample_offset(SbSequencer&, ChannelState& c) {
  if (c.parameter != 0) c.sample_offset_memory = c.parameter;
  uint16_t o = static_cast<uint16_t>(c.sample_offset_memory << 8);
  if (o < c.end) {
    c.position = o;
  } else {
    c.end = c.position;  // ends the pass now: silence, or on to the loop
  }
}

// Shares `break_row` and `break_flag` with pattern_break; when a row has both effects, the handler
// that runs last sets the row.
void position_jump(SbSequencer& e, ChannelState& c) {
  // One before the target: the next position step adds it back (0 becomes 255, then 0).
  e.state.order_position = static_cast<uint8_t>(c.parameter - 1);
  e.state.break_row = 0;
  e.state.break_flag = 1;
}

void set_volume(SbSequencer&, ChannelState& c) {
  c.volume = std::min<uint8_t>(c.parameter, 64);
  c.output_volume = c.volume;
}

// 0x32 means row 32, not 50. Rows above 63 do not exist in a pattern and become row 0.
void pattern_break(SbSequencer& e, ChannelState& c) {
  int r = 10 * param_x(c) + param_y(c);  // the digits are read as decimal
  e.state.break_row = static_cast<uint8_t>(r > 63 ? 0 : r);
  e.state.break_flag = 1;
}

void extended(SbSequencer& e, ChannelState& c) { ExtendedHandlers[param_x(c)](e, c, param_y(c)); }

// Parameters 1..31 set the ticks per row, 32..255 the tempo. The divisor for 125 is 4500 / 225 =
// 20; over the whole range it runs from 34 down to 12, so it fits a byte and is never 0.
void set_speed_or_tempo(SbSequencer& e, ChannelState& c) {
  if (c.parameter == 0) return;
  if (c.parameter < 32) {
    e.state.speed = c.parameter;
  } else {
    e.state.tick_divisor = static_cast<uint8_t>(4500 / (c.parameter + 100));
  }
}

// --- other ticks ---

void arpeggio(SbSequencer& e, ChannelState& c) {
  // Parameter 0x47 plays the base note, 4 semitones up and 7 semitones up on ticks 0, 1 and 2,
  // then again from tick 3. The offsets start from `period`, which is not changed, so they do not
  // add up.
  int n = e.state.tick % 3;
  if (c.parameter == 0 || n == 0) {
    recompute_step(e, c);
    return;
  }
  int k = n == 1 ? param_x(c) : param_y(c);
  int i = find_note(c.finetune, c.period);
  if (i == kNotes) return;  // below every note of the row: the pitch stays
  step_from(e, c, period_at(c.finetune, i + k));
}

void other_portamento_up(SbSequencer& e, ChannelState& c) { portamento_up(e, c); }
void other_portamento_down(SbSequencer& e, ChannelState& c) { portamento_down(e, c); }

// Only effect 3 takes a speed from the parameter. Effect 5 slides at the remembered speed because
// its parameter belongs to the volume slide.
void tone_portamento(SbSequencer& e, ChannelState& c) {
  if (c.parameter != 0) c.portamento_speed = c.parameter;
  tone_portamento_slide(e, c);
}

void other_vibrato(SbSequencer& e, ChannelState& c) {
  update_command(c.vibrato_command, c.parameter);
  vibrato(e, c);
}

void tone_portamento_volume_slide(SbSequencer& e, ChannelState& c) {
  tone_portamento_slide(e, c);
  volume_slide(c);
}

// The vibrato runs on its stored command; the parameter is read as the volume slide alone.
void vibrato_volume_slide(SbSequencer& e, ChannelState& c) {
  vibrato(e, c);
  volume_slide(c);
}

void other_tremolo(SbSequencer&, ChannelState& c) {
  update_command(c.tremolo_command, c.parameter);
  tremolo(c);
}

void other_volume_slide(SbSequencer&, ChannelState& c) { volume_slide(c); }
void nothing(SbSequencer&, ChannelState&) {}

}  // namespace

void recompute_step(const SbSequencer& e, ChannelState& c) { step_from(e, c, c.period); }

void step_from(const SbSequencer& e, ChannelState& c, uint16_t period) {
  c.step = step_from_period(e.step_constant, period);
}

// The target is a period from the channel's own finetune row, not the raw `period` passed in. A
// target equal to the current period is stored as 0, so no slide starts.
void set_portamento_target(ChannelState& c, uint16_t period) {
  int i = std::min(find_note(c.finetune, period), kNotes - 1);
  // Negative finetunes aim one note lower.
  if (c.finetune >= 8 && i > 0) --i;
  c.portamento_target = period_at(c.finetune, i);
  c.portamento_direction = 0;
  if (c.portamento_target == c.period) {
    c.portamento_target = 0;
  } else if (c.portamento_target < c.period) {
    c.portamento_direction = 1;
  }
}

// The mask is 255 for a plain slide and 15 for a fine one, where the parameter's high nibble is
// the effect's number. It goes back to 255 after one use, or the next plain slide on any channel
// would lose its high nibble. The limit is applied in int, before the cast, so a large amount
// cannot wrap.
void portamento_up(SbSequencer& e, ChannelState& c) {
  int amount = c.parameter & e.state.fine_slide_mask;
  e.state.fine_slide_mask = 255;
  c.period = static_cast<uint16_t>(std::max(c.period - amount, int{kSlideMinPeriod}));
  recompute_step(e, c);
}

void portamento_down(SbSequencer& e, ChannelState& c) {
  int amount = c.parameter & e.state.fine_slide_mask;
  e.state.fine_slide_mask = 255;
  c.period = static_cast<uint16_t>(std::min(c.period + amount, int{kSlideMaxPeriod}));
  recompute_step(e, c);
}

// Slides do not move on the first tick: it only restores the step from `period`, which removes a
// vibrato or arpeggio offset left by the row before. A row of 6 ticks thus slides five times.
// Effect 14 stands in both tables and so sees every tick.
const EffectHandler FirstTickHandlers[16] = {
    first_recompute, first_recompute, first_recompute, first_recompute,
    first_recompute, first_recompute, first_recompute, first_recompute,
    first_recompute, sample_offset,   first_recompute, position_jump,
    set_volume,      pattern_break,   extended,        set_speed_or_tempo,
};

// clang-format off
const EffectHandler OtherTickHandlers[16] = {
    arpeggio,          other_portamento_up,  other_portamento_down,       tone_portamento,
    other_vibrato,      tone_portamento_volume_slide, vibrato_volume_slide, other_tremolo,
    nothing,           nothing,            other_volume_slide,          nothing,
    nothing,           nothing,            extended,             nothing,
};
// clang-format on

}  // namespace plovika
