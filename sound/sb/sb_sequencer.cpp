// The song sequencer: rows, positions, speed, breaks, loops and delays, one tick per call.
#include "sound/sb/sb_sequencer.h"
#include "platform/machine.h"
#include "sound/sb/sb_effects.h"
#include "sound/tables.h"

namespace plovika {
namespace {

bool is_extended(const ChannelState& c, uint8_t x) {
  return c.effect == 14 && (c.parameter >> 4) == x;
}

void set_sample(SbSequencer& e, ChannelState& c, int s) {
  const SampleInfo& info = e.song.samples[s - 1];
  c.instrument = static_cast<uint8_t>(s);
  c.instrument_data = sample_segment(e.song, s);
  c.instrument_length = info.length;
  c.volume = info.volume;
  c.finetune = info.finetune;
  c.output_volume = info.volume;
  if (info.loop_length >= 8) {
    c.instrument_loop_start = info.loop_start;
    c.instrument_loop_length = info.loop_length;
    c.loop_start = info.loop_start;
    // The playing sound switches to the new loop at once, its pass cut to the loop's end.
    c.loop_end = c.end = static_cast<uint16_t>(info.loop_start + info.loop_length);
  } else {
    // Shorter loops are the trackers' "no loop": the sample plays once. The voice's end stays.
    c.instrument_loop_start = c.instrument_loop_length = 0;
    c.loop_start = c.loop_end = 0;
  }
}

void row_work(SbSequencer& e, int channel) {
  ChannelState& c = e.channel[channel];
  if (c.note == 0 && c.effect == 0 && c.parameter == 0) recompute_step(e, c);
  // A position jump on an earlier channel of this row has already moved the order position,
  // and the channels after it read their cells there; 8 bits may hold 255 (a jump to 0).
  int track = e.song.order[channel][e.state.order_position & (kOrderPositions - 1)];
  StoredCell cell = read_cell(e.m.memory(), e.song, track, e.state.row);
  c.note = cell.note;
  c.effect = cell.effect;
  c.parameter = cell.parameter;
  // Sample numbers above 31 name no sample and are ignored.
  if (cell.sample != 0 && cell.sample <= kSampleCount) set_sample(e, c, cell.sample);
  if (c.note != 0) {
    if (is_extended(c, 5)) c.finetune = c.parameter & 15;
    if (c.effect == 3 || c.effect == 5) {
      set_portamento_target(c, c.note);  // the sound goes on; only the slide's aim changes
    } else {
      c.period = note_period(c.finetune, c.note);
      if (is_extended(c, 13)) {
        c.position = c.end;  // the old sound ends; the note starts on its delayed tick
      } else {
        start_note(e, c);
      }
    }
  }
  FirstTickHandlers[c.effect](e, c);
}

void other_ticks(SbSequencer& e) {
  for (int k = 0; k < e.song.channel_count; ++k) {
    ChannelState& c = e.channel[k];
    if (c.effect == 0 && c.parameter == 0) {
      recompute_step(e, c);
    } else {
      OtherTickHandlers[c.effect](e, c);
    }
  }
}

void next_position(SbSequencer& e) {
  SbSongState& s = e.state;
  s.row = s.break_row;
  s.break_row = 0;
  s.break_flag = 0;
  int p = next_order_position(s.order_position + 1, e.song.song_length, e.song.restart_position);
  if (p < 0) {
    e.player_state = kPlayerSongEnded;
    p = 0;
  }
  s.order_position = static_cast<uint8_t>(p);
}

void end_of_row(SbSequencer& e) {
  SbSongState& s = e.state;
  ++s.row;
  if (s.pattern_delay_request != 0) {
    s.pattern_delay_count = s.pattern_delay_request;
    s.pattern_delay_request = 0;
  }
  if (s.pattern_delay_count != 0 && --s.pattern_delay_count != 0) --s.row;  // the row repeats
  if (s.loop_jump) {
    s.loop_jump = 0;
    s.row = s.break_row;
    s.break_row = 0;
    e.report.loop_jump = true;
    e.report.loop_target = s.row;
  }
  if (s.row >= kRowsPerPattern) next_position(e);
}

}  // namespace

void start_note(const SbSequencer& e, ChannelState& c) {
  if (c.wave_control & 0x04) c.vibrato_position = 0;
  if (c.wave_control & 0x40) c.tremolo_position = 0;
  c.sample = c.instrument_data;
  c.position = 0;
  c.fraction = 0;
  c.end = c.instrument_length;
  recompute_step(e, c);
}

void SequencerReset(SbSequencer& e) {
  e.state = SbSongState{};
  for (ChannelState& c : e.channel) c = ChannelState{};
  e.report = SbTickReport{};
}

namespace {

// Row 0 of `order` on this tick, with no break, loop or delay pending; a song that had ended
// plays again.
void take_jump(SbSequencer& e, uint8_t order) {
  SbSongState& s = e.state;
  s.order_position = order;
  s.row = 0;
  s.break_row = 0;
  s.break_flag = 0;
  s.loop_jump = 0;
  s.pattern_delay_count = 0;
  s.pattern_delay_request = 0;
  s.tick = static_cast<uint8_t>(s.speed - 1);  // so the next tick is a row's first
  if (e.player_state == kPlayerSongEnded) e.player_state = kPlayerRunning;
}

}  // namespace

void SequencerTick(SbSequencer& e) {
  SbSongState& s = e.state;
  e.report.row_read = false;
  e.report.loop_jump = false;
  const bool jump = e.pending_jump >= 0;
  if (jump) {
    take_jump(e, static_cast<uint8_t>(e.pending_jump));
    e.pending_jump = -1;
  }
  if (e.player_state < kPlayerSongEnded) {
    if (++s.tick < s.speed) {
      other_ticks(e);
    } else {
      s.tick = 0;
      if (s.pattern_delay_count != 0) {
        other_ticks(e);  // a repeat of a delayed row: its cells are not read again
      } else {
        e.report = {s.order_position, s.row, true, false, 0};
        for (int k = 0; k < e.song.channel_count; ++k) row_work(e, k);
      }
      end_of_row(e);
    }
  }
  while (s.break_flag) next_position(e);
  e.report.jump_taken = jump;
}

}  // namespace plovika
