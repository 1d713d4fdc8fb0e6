// Effects 0 to 15 of the gus player: one function per effect and the tables the
// sequencer dispatches through.
#include "sound/gus/gus_effects.h"

#include <algorithm>

#include "sound/tables.h"

namespace plovika {

namespace {

using Action = void (*)(GusSequencer& s, GusChannel& c);

constexpr uint16_t kMaxVolume = 64;
constexpr uint8_t kSlowestSpeed = 31;
constexpr int kTempoToTicksNumerator = 2;  // the tempo effect gives 2 * xx / 5 ticks a second
constexpr int kTempoToTicksDenominator = 5;
// The highest digits a break parameter may hold, 6 and 3, which name row 63; the comparison is on
// the whole byte, so 70 hex also becomes row 63.
constexpr uint8_t kMaxBreakParameter = 0x63;
constexpr uint16_t kLastRow = 63;

uint8_t param_x(const GusChannel& c) { return c.parameter >> 4; }
uint8_t param_y(const GusChannel& c) { return c.parameter & 15; }

// The longest and shortest period of the channel's finetune row.
uint16_t longest(const GusChannel& c) { return PeriodTable[c.finetune_row]; }
// finetune_row is the table index of the row's first entry, not a row number, so the last of its
// kNotes entries lies kNotes - 1 further on.
uint16_t shortest(const GusChannel& c) { return PeriodTable[c.finetune_row + kNotes - 1]; }

// Keeps period and frequency in step, the frequency being looked up by period. The period is
// narrowed to 16 bits unchecked, so callers must bound it first: a negative value would wrap to a
// large index.
void set_period(GusSequencer& s, GusChannel& c, int period) {
  c.period = static_cast<uint16_t>(period);
  c.frequency = s.frequency[c.period];
}

// A smaller period is a higher pitch. The subtraction is done in int, so a step larger than the
// period goes negative and is caught by the limit instead of wrapping.
void slide_up(GusSequencer& s, GusChannel& c, int by) {
  set_period(s, c, std::max({c.period - by, 0, int{shortest(c)}}));
}

void slide_down(GusSequencer& s, GusChannel& c, int by) {
  set_period(s, c, std::min(c.period + by, int{longest(c)}));
}

// Moves the period towards the target without passing it: from 400 to a target of 428 at speed 20
// it goes to 420, then 428. Once there, the period stays and only the frequency is looked up
// again.
void tone_portamento(GusSequencer& s, GusChannel& c, int speed) {
  int target = c.portamento_target;
  int p = c.period;
  if (p < target) p = std::min(p + speed, target);
  if (p > target) p = std::max({p - speed, target, 0});
  set_period(s, c, p);
}

// The 8-bit position wraps at 256, which is one full cycle: speed 4 adds 16 a tick and so takes 16
// ticks. The 32 table entries serve both halves, the sign telling them apart. An entry of 64 at
// depth 4 shifts the period by 64 * 4 / 128 = 2. Since c.period is not written, the shifts don't
// add up from tick to tick.
void vibrato(GusSequencer& s, GusChannel& c, int speed, int depth) {
  c.vibrato_position = static_cast<uint8_t>(c.vibrato_position + 4 * speed);  // before use
  int d = GusVibratoTable[(c.vibrato_position / 4) % 32] * depth / 128;
  if (c.vibrato_position < 128) d = -d;  // the first half of the cycle raises the pitch
  int q = std::clamp(c.period + d, int{shortest(c)}, int{longest(c)});
  c.frequency = s.frequency[static_cast<uint16_t>(q)];  // the period itself stays
}

void change_volume_by(GusChannel& c, int by) {
  c.volume = static_cast<uint16_t>(std::clamp(c.volume + by, 0, int{kMaxVolume}));
}

// Tests for equality, so an action waiting on it does nothing in a row whose count never reaches
// y.
bool on_tick_y(const GusChannel& c) { return param_y(c) == c.ticks_in_row; }

void nothing(GusSequencer&, GusChannel&) {}

// --- row actions ---

void arpeggio_row(GusSequencer&, GusChannel& c) {
  // Works out the three periods once at the row for arpeggio_tick to cycle through. Parameter 47
  // hex gives the nearest note, then 4 and 7 semitones above it; notes past the end of the
  // finetune row are held at its last entry, or the lookup would run into the next row.
  int i = FindNearestNote(c.period);
  auto note = [&](int semitones) {
    return PeriodTable[c.finetune_row + std::min(i + semitones, kNotes - 1)];
  };
  c.arpeggio[0] = note(0);
  c.arpeggio[1] = note(param_x(c));
  c.arpeggio[2] = note(param_y(c));
}

// A zero parameter recalls the last speed. Both copies end up equal because tone_portamento_tick
// reads the parameter, while tone_portamento_volume_slide_tick needs the remembered speed.
void tone_portamento_row(GusSequencer&, GusChannel& c) {
  if (c.parameter != 0) {
    c.portamento_speed = c.parameter;
  } else {
    c.parameter = static_cast<uint8_t>(c.portamento_speed);
  }
}

// Each digit has its own memory, the speed being kept in the upper four bits. With speed 4 and
// depth 3 remembered, parameter 05 keeps the speed, takes depth 5 and becomes 45 hex for the
// ticks.
void vibrato_row(GusSequencer&, GusChannel& c) {
  uint8_t y = param_y(c) != 0 ? param_y(c) : c.vibrato_depth;
  uint8_t x = param_x(c) != 0 ? param_x(c) : static_cast<uint8_t>(c.vibrato_speed >> 4);
  c.vibrato_depth = y;
  c.vibrato_speed = static_cast<uint8_t>(x << 4);
  c.parameter = static_cast<uint8_t>(x << 4 | y);
}

void sample_offset_row(GusSequencer&, GusChannel& c) {
  // No memory: 900 sets no offset. Past the sample the voice starts on its last byte.
  c.sample_offset = std::min(static_cast<uint16_t>(c.parameter << 8), gus_last_byte(c));
}

// Only records the request. It leaves break_row alone, as pattern_break_row leaves next_order
// alone, so a jump and a break on one row can combine.
void position_jump_row(GusSequencer& s, GusChannel& c) {
  s.state.position_break = true;
  s.state.next_order = c.parameter;
}

void set_volume_row(GusSequencer&, GusChannel& c) {
  c.volume = std::min<uint16_t>(c.parameter, kMaxVolume);
}

void pattern_break_row(GusSequencer& s, GusChannel& c) {
  s.state.position_break = true;
  uint8_t xy = std::min(c.parameter, kMaxBreakParameter);
  // The digits are read as decimal: 32 hex gives row 32, and 1F gives 10 + 15 = 25.
  int row = 10 * (xy >> 4) + (xy & 15);
  // Digits that name no row (5E, 5F) would start the position past its tracks: start at 0.
  s.state.break_row = static_cast<uint16_t>(row <= kLastRow ? row : 0);
}

void set_speed_row(GusSequencer& s, GusChannel& c) {
  uint8_t xx = c.parameter;
  // Zero changes neither speed nor tempo.
  if (xx == 0) return;
  if (xx <= kSlowestSpeed) {
    s.state.speed = xx;
    // The countdown is reloaded too, so the new speed already counts for the current row.
    s.state.tick_countdown = xx;
    return;
  }
  // Multiplied before dividing to lose less: 125 gives 50 ticks a second, 33 gives 13 with the
  // remainder dropped. The shift then makes it a fixed-point step.
  uint32_t ticks_per_second = uint32_t{kTempoToTicksNumerator} * xx / kTempoToTicksDenominator;
  s.tick_step = ticks_per_second << kGusTickStepShift;
}

void fine_slide_up_row(GusSequencer& s, GusChannel& c) { slide_up(s, c, param_y(c)); }
void fine_slide_down_row(GusSequencer& s, GusChannel& c) { slide_down(s, c, param_y(c)); }
// Replaces the lower four bits of the pan and keeps the upper four.
void set_pan_row(GusSequencer&, GusChannel& c) {
  c.pan = static_cast<uint8_t>((c.pan & 0xF0) | param_y(c));
}
void fine_volume_up_row(GusSequencer&, GusChannel& c) { change_volume_by(c, param_y(c)); }
void fine_volume_down_row(GusSequencer&, GusChannel& c) { change_volume_by(c, -param_y(c)); }

// E60 marks the row the loop goes back to; E6y goes back y times, counting on this channel.
void pattern_loop_row(GusSequencer& s, GusChannel& c) {
  // With E62 the first pass sets the count to 2 and jumps, the second lowers it to 1 and jumps,
  // the third reaches 0 and goes on: the rows play three times. The count ends at 0, ready for a
  // later loop.
  uint8_t y = param_y(c);
  if (y == 0) {
    c.loop_start_row = static_cast<uint8_t>(s.state.row);
    return;
  }
  if (c.loop_count == 0) {
    c.loop_count = y;
  } else if (--c.loop_count == 0) {
    return;
  }
  s.state.break_row = c.loop_start_row;
  s.state.loop_jump = true;
}

// The row plays 1 + y times; a delay already running is not asked for again.
void pattern_delay_row(GusSequencer& s, GusChannel& c) {
  // GusRepeatAction runs this again during a repetition; without the test each repetition would
  // request another delay. EE2 requests 3.
  if (s.state.delay_count == 0) s.state.delay_request = static_cast<uint8_t>(param_y(c) + 1);
}

// Indexed by the parameter's upper digit. Entries 9, C and D do nothing at the row because they
// act through kExtendedTick.
constexpr Action kExtendedRow[16] = {
    nothing,     fine_slide_up_row, fine_slide_down_row, nothing,
    nothing,     nothing,           pattern_loop_row,    nothing,
    set_pan_row, nothing,           fine_volume_up_row,  fine_volume_down_row,
    nothing,     nothing,           pattern_delay_row,   nothing,
};
void extended_row(GusSequencer& s, GusChannel& c) { kExtendedRow[param_x(c)](s, c); }

// Effects 1, 2, 5, 6 and 10 are empty here and act only on ticks, through kTickActions.
constexpr Action kRowActions[16] = {
    arpeggio_row,   nothing,           nothing,      tone_portamento_row,
    vibrato_row,    nothing,           nothing,      nothing,
    nothing,        sample_offset_row, nothing,      position_jump_row,
    set_volume_row, pattern_break_row, extended_row, set_speed_row,
};

// --- tick actions ---

void arpeggio_tick(GusSequencer& s, GusChannel& c) {
  // Reads the periods arpeggio_row stored, so that must have run first. Only the frequency
  // changes; the channel's period remains the base note.
  c.frequency = s.frequency[c.arpeggio[c.arpeggio_index % 3]];
}
void slide_up_tick(GusSequencer& s, GusChannel& c) { slide_up(s, c, c.parameter); }
void slide_down_tick(GusSequencer& s, GusChannel& c) { slide_down(s, c, c.parameter); }
void tone_portamento_tick(GusSequencer& s, GusChannel& c) { tone_portamento(s, c, c.parameter); }
void vibrato_tick(GusSequencer& s, GusChannel& c) { vibrato(s, c, param_x(c), param_y(c)); }

// The parameter holds the volume digits here, so the slide speed comes from the channel's memory.
// The digits are subtracted, 53 hex giving +2, whereas volume_slide_tick would give +5.
void tone_portamento_volume_slide_tick(GusSequencer& s, GusChannel& c) {
  change_volume_by(c, param_x(c) - param_y(c));
  tone_portamento(s, c, c.portamento_speed);
}

// Speed and depth come from what vibrato_row remembered, as the parameter is taken up by the
// volume change.
void vibrato_volume_slide_tick(GusSequencer& s, GusChannel& c) {
  change_volume_by(c, param_x(c) - param_y(c));
  vibrato(s, c, c.vibrato_speed >> 4, c.vibrato_depth);
}

void volume_slide_tick(GusSequencer&, GusChannel& c) {
  // Up wins when both digits are set.
  change_volume_by(c, param_x(c) != 0 ? param_x(c) : -param_y(c));
}

void retrigger_tick(GusSequencer&, GusChannel& c) {
  if (!on_tick_y(c)) return;
  c.ticks_in_row = 0;  // counts again from here: the sample restarts every y ticks
  c.trigger = kGusTriggerNote;
}

void note_cut_tick(GusSequencer&, GusChannel& c) {
  if (!on_tick_y(c)) return;
  c.period = 0;  // the pitch stops; the volume stays
  c.frequency = 0;
}

// The pitch comes from portamento_target, which must hold the delayed note's period by now.
// Clearing the vibrato position starts the note at the beginning of a cycle.
void note_delay_tick(GusSequencer& s, GusChannel& c) {
  if (!on_tick_y(c)) return;
  c.trigger = kGusTriggerNote;
  c.vibrato_position = 0;
  set_period(s, c, c.portamento_target);
}

constexpr Action kExtendedTick[16] = {
    nothing, nothing,        nothing, nothing, nothing,       nothing,         nothing, nothing,
    nothing, retrigger_tick, nothing, nothing, note_cut_tick, note_delay_tick, nothing, nothing,
};
void extended_tick(GusSequencer& s, GusChannel& c) { kExtendedTick[param_x(c)](s, c); }

// clang-format off
constexpr Action kTickActions[16] = {
    arpeggio_tick, slide_up_tick, slide_down_tick,   tone_portamento_tick,
    vibrato_tick,  tone_portamento_volume_slide_tick, vibrato_volume_slide_tick, nothing,
    nothing,      nothing,     volume_slide_tick, nothing,
    nothing,      nothing,     extended_tick,    nothing,
};
// clang-format on

}  // namespace

void GusRowAction(GusSequencer& s, GusChannel& c) { kRowActions[c.effect & 15](s, c); }
void GusTickAction(GusSequencer& s, GusChannel& c) { kTickActions[c.effect & 15](s, c); }

// Extended effects skip kExtendedTick on this tick, so retrigger, cut and delay do nothing on it.
// The others use the tick table, so a jump, break, speed or set volume is not applied a second
// time.
void GusRepeatAction(GusSequencer& s, GusChannel& c) {
  if (c.effect == kGusEffectExtended) {
    extended_row(s, c);
  } else {
    GusTickAction(s, c);
  }
}

}  // namespace plovika
