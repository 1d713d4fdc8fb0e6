// Rows, positions and ticks of the gus player.
#include "sound/gus/gus_sequencer.h"

#include "platform/memory.h"
#include "sound/gus/gus_card.h"
#include "sound/gus/gus_effects.h"
#include "sound/module_format.h"
#include "sound/tables.h"

namespace plovika {

namespace {

constexpr uint16_t kRows = 64;
constexpr uint16_t kCellBytes = 4;
constexpr uint8_t kTonePortamento = 3;
constexpr uint8_t kTonePortamentoSlide = 5;
constexpr uint8_t kFirstEffectSettingPitch = 7;

// One cell as stored in the module, its fields split across bytes. Bytes 11 54 2C 20 hex give
// sample 0x10 + 2 = 18, period 0x154 = 340, effect 0xC and parameter 0x20.
struct Cell {
  uint8_t b[4];
  uint8_t sample() const { return static_cast<uint8_t>((b[0] & 0xF0) + (b[2] >> 4)); }
  uint16_t period() const { return static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]); }
  uint8_t effect() const { return b[2] & 0x0F; }
  uint8_t parameter() const { return b[3]; }
};

Cell read_cell(const GusSequencer& s, uint16_t track_pointer) {
  uint32_t at = linear(s.song.track_segment, track_pointer);
  return {
      {s.memory.read8(at), s.memory.read8(at + 1), s.memory.read8(at + 2), s.memory.read8(at + 3)}};
}

// Every channel's track pointer at the row, in the position played.
void point_at_row(GusSequencer& s) {
  const GusSongState& st = s.state;
  for (int k = 0; k < s.song.channel_count; ++k) {
    uint16_t track = s.song.order[k][st.order % kGusOrderPositions];
    s.channel[k].track_pointer = static_cast<uint16_t>(kGusTrackBytes * track +
                                                       kCellBytes * st.row);
  }
}

void change_position(GusSequencer& s) {
  GusSongState& st = s.state;
  int p = st.starting
              ? st.next_order % kGusOrderPositions
              : next_order_position(st.next_order, s.song.song_length, s.song.restart_position);
  st.starting = false;
  if (p < 0) {
    st.song_end = true;
    p = 0;
  }
  st.next_order = static_cast<uint16_t>(p + 1);
  st.order = static_cast<uint16_t>(p);
  st.row = st.break_row;
  point_at_row(s);
  st.break_row = 0;
}

void take_sample(GusSequencer& s, GusChannel& c, uint8_t number) {
  const GusSample& sample = s.song.samples[number - 1];
  c.previous_sample = c.sample;
  c.sample = number;
  c.volume = sample.volume;
  c.trigger = kGusTriggerSample;
  c.card_address = sample.card_address;
  // A finetune byte above 15 has no row of its own; its lower four bits choose one.
  c.finetune_row = static_cast<uint16_t>(kNotes * (sample.finetune & 15));
  c.voice_mode = kGusVoiceOnce;
  c.end = sample.length;
  c.loop_start = sample.loop_start;
  c.loop_length = sample.loop_length;
  // A loop of 2 bytes or less counts as none. Otherwise the end moves in to the loop's end: length
  // 8,000 with 4,000 looped from 2,000 ends at 6,000. The 32-bit sum cannot wrap.
  if (sample.loop_length > 2) {
    c.voice_mode = kGusVoiceLoop;
    uint32_t loop_end = uint32_t{sample.loop_start} + sample.loop_length;
    if (loop_end <= c.end) c.end = static_cast<uint16_t>(loop_end);
  }
}

void take_note(GusSequencer& s, GusChannel& c, const Cell& cell) {
  // Stored for every note, ahead of the returns below, so that a tone portamento row gets its
  // target while the current period stays as it is.
  c.portamento_target = PeriodTable[c.finetune_row + FindNearestNote(cell.period())];
  if (cell.effect() == kTonePortamento || cell.effect() == kTonePortamentoSlide) return;
  if (is_extended(cell.effect(), cell.parameter(), kGusNoteDelay)) {
    c.trigger = kGusTriggerNone;  // the note waits for its tick
    return;
  }
  c.trigger = kGusTriggerNote;
  c.vibrato_position = 0;
  c.period = c.portamento_target;
  c.frequency = s.frequency[c.period];
}

void read_row(GusSequencer& s, GusChannel& c) {
  Cell cell = read_cell(s, c.track_pointer);
  c.tick_start_volume = c.volume;
  uint8_t number = cell.sample();
  // Numbers above 31 name no sample: the table has no entry for them.
  if (number != 0 && number <= kGusSamples) take_sample(s, c, number);
  if (cell.period() != 0) take_note(s, c, cell);
  c.arpeggio_index = 0;
  c.effect = cell.effect();
  c.parameter = cell.parameter();
  // Effects from 7 up set the pitch back from the period, except note cut and note delay:
  // so a row with Cxx ends the vibrato's offset, and a row with 000 keeps it.
  if (c.effect >= kFirstEffectSettingPitch && !is_extended(c.effect, c.parameter, kGusNoteCut) &&
      !is_extended(c.effect, c.parameter, kGusNoteDelay)) {
    c.frequency = s.frequency[c.period];
  }
  GusRowAction(s, c);
  c.track_pointer = static_cast<uint16_t>(c.track_pointer + kCellBytes);
  c.ticks_in_row = 0;
}

// The row goes back to where the pattern loop asked.
void loop_back(GusSequencer& s) {
  GusSongState& st = s.state;
  st.loop_jump = false;
  st.row = st.break_row;
  st.break_row = 0;
  s.report.loop_jump = true;
  s.report.loop_target = static_cast<uint8_t>(st.row);
}

// The end of a row's first tick, or of one of its repetitions: the row advances unless a
// pattern delay holds it, a pattern loop sends it back, and after a jump or break the next row
// step changes the position (a loop's row then gives way to the break's position, at row 0).
// Within the position the track pointers follow the row: the row's reads moved them on by one
// row, and wherever a delay or loop takes the row they are set again.
void end_row(GusSequencer& s) {
  GusSongState& st = s.state;
  bool moved = st.delay_count != 0;  // the end of a repetition, which read nothing
  ++st.row;
  if (st.delay_request != 0) {
    st.delay_count = st.delay_request;
    st.delay_request = 0;
  }
  if (st.delay_count != 0 && --st.delay_count != 0) {
    --st.row;  // the row repeats
    moved = true;
  }
  if (st.loop_jump) {
    loop_back(s);
    moved = true;
  }
  if (st.position_break) {
    st.position_break = false;
    st.row = kRows;
  }
  if (moved && st.row < kRows) point_at_row(s);
}

// A repetition of a delayed row: the cells are not read again, and the row's effects take a
// tick 0 of their own. A jump or break in the row takes its position now, so the repetitions
// play there and the row after them is the one after the break's.
void repeat_row(GusSequencer& s) {
  s.state.tick_countdown = s.state.speed;
  if (s.state.row >= kRows) change_position(s);
  for (int k = 0; k < s.song.channel_count; ++k) {
    GusChannel& c = s.channel[k];
    c.tick_start_volume = c.volume;
    c.ticks_in_row = 0;
    c.arpeggio_index = 0;
    if (c.effect != 0 || c.parameter != 0) GusRepeatAction(s, c);
  }
  end_row(s);
}

// No delay, loop or break waits.
void clear_row_flow(GusSongState& st) {
  st.delay_count = 0;
  st.delay_request = 0;
  st.loop_jump = false;
  st.position_break = false;
}

}  // namespace

void GusSequencerStart(GusSequencer& s) {
  s.state.song_end = false;
  s.state.row = kRows;
  s.state.next_order = 0;
  s.state.starting = true;
  s.state.speed = 6;
  s.state.tick_countdown = 1;
  clear_row_flow(s.state);
  for (GusChannel& c : s.channel) c.loop_start_row = c.loop_count = 0;
  s.report = {};
}

namespace {

// This tick becomes a row step that starts `order` at row 0, the song end cleared.
void take_jump(GusSequencer& s, uint16_t order) {
  s.state.song_end = false;
  s.state.row = kRows;
  s.state.break_row = 0;
  s.state.next_order = order;
  s.state.starting = true;
  s.state.tick_countdown = 1;
  clear_row_flow(s.state);
}

}  // namespace

void GusSequencerTick(GusSequencer& s) {
  s.report.jump_taken = s.pending_jump >= 0;
  if (s.report.jump_taken) {
    take_jump(s, static_cast<uint16_t>(s.pending_jump));
    s.pending_jump = -1;
  }
  s.report.loop_jump = false;
  const bool row_over = --s.state.tick_countdown == 0;
  s.report.row_read = row_over && s.state.delay_count == 0;
  if (s.report.row_read) {
    GusRowStep(s);
  } else if (row_over) {
    repeat_row(s);
  } else {
    GusEffectStep(s);
  }
}

void GusRowStep(GusSequencer& s) {
  s.state.tick_countdown = s.state.speed;
  if (s.state.row >= kRows) change_position(s);
  s.report.order = s.state.order;
  s.report.row = s.state.row;
  for (int k = 0; k < s.song.channel_count; ++k) read_row(s, s.channel[k]);
  end_row(s);
}

void GusEffectStep(GusSequencer& s) {
  for (int k = 0; k < s.song.channel_count; ++k) {
    GusChannel& c = s.channel[k];
    c.tick_start_volume = c.volume;
    ++c.ticks_in_row;
    c.arpeggio_index = static_cast<uint16_t>((c.arpeggio_index + 1) % 3);
    if (c.effect != 0 || c.parameter != 0) GusTickAction(s, c);
  }
}

}  // namespace plovika
