// Rows, positions and ticks of the hardware-voice player.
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

struct Cell {
  uint8_t b[4];
  uint8_t sample() const { return static_cast<uint8_t>((b[0] & 0xF0) + (b[2] >> 4)); }
  uint16_t period() const { return static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]); }
  uint8_t effect() const { return b[2] & 0x0F; }
  uint8_t parameter() const { return b[3]; }
};

Cell read_cell(const GusSequencer& s, uint16_t track_pointer) {
  uint32_t at = linear(s.song.track_segment, track_pointer);
  return {{s.memory.read8(at), s.memory.read8(at + 1), s.memory.read8(at + 2),
           s.memory.read8(at + 3)}};
}

void change_position(GusSequencer& s) {
  GusSongState& st = s.state;
  int p = st.starting ? st.next_order % kGusOrderPositions
                      : next_order_position(st.next_order, s.song.song_length,
                                            s.song.restart_position);
  st.starting = false;
  if (p < 0) {
    st.song_end = true;
    p = 0;
  }
  st.next_order = static_cast<uint16_t>(p + 1);
  s.report.order = static_cast<uint16_t>(p);
  st.row = st.break_row;
  for (int k = 0; k < s.song.channel_count; ++k) {
    uint16_t track = s.song.order[k][p];
    s.channel[k].track_pointer = static_cast<uint16_t>(kGusTrackBytes * track + kCellBytes * st.row);
  }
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
  if (sample.loop_length > 2) {
    c.voice_mode = kGusVoiceLoop;
    uint32_t loop_end = uint32_t{sample.loop_start} + sample.loop_length;
    if (loop_end <= c.end) c.end = static_cast<uint16_t>(loop_end);
  }
}

void take_note(GusSequencer& s, GusChannel& c, const Cell& cell) {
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
  gus_row_action(s, c);
  c.track_pointer = static_cast<uint16_t>(c.track_pointer + kCellBytes);
  c.ticks_in_row = 0;
}

}  // namespace

void gus_song_start(GusSequencer& s) {
  s.state.song_end = false;
  s.state.row = kRows;
  s.state.next_order = 0;
  s.state.starting = true;
  s.state.speed = 6;
  s.state.tick_countdown = 1;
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
}

}  // namespace

void gus_tick(GusSequencer& s) {
  s.report.jump_taken = s.pending_jump >= 0;
  if (s.report.jump_taken) {
    take_jump(s, static_cast<uint16_t>(s.pending_jump));
    s.pending_jump = -1;
  }
  s.report.row_read = --s.state.tick_countdown == 0;
  if (s.report.row_read) {
    gus_row_step(s);
  } else {
    gus_effect_step(s);
  }
}

void gus_row_step(GusSequencer& s) {
  s.state.tick_countdown = s.state.speed;
  if (s.state.row >= kRows) change_position(s);
  s.report.row = s.state.row;
  for (int k = 0; k < s.song.channel_count; ++k) read_row(s, s.channel[k]);
  ++s.state.row;
}

void gus_effect_step(GusSequencer& s) {
  for (int k = 0; k < s.song.channel_count; ++k) {
    GusChannel& c = s.channel[k];
    c.tick_start_volume = c.volume;
    ++c.ticks_in_row;
    c.arpeggio_index = static_cast<uint16_t>((c.arpeggio_index + 1) % 3);
    if (c.effect != 0 || c.parameter != 0) gus_tick_action(s, c);
  }
}

}  // namespace plovika
