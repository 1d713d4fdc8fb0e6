/*
 * Turns the sequencer's live records into the views that watchers read, and drives a sequencer
 * through one pass with no player around it. The views are built afresh on each call and keep no
 * copy, so they show whatever the last tick left.
 */
#include "sound/sb/sb_song_view.h"

#include "sound/tables.h"
#include "sound/trace.h"

namespace plovika {

SongPosition SbSongView::position() const {
  const SbTickReport& r = e_.report;
  // Order and row come from the report, the row last read, while tick, speed and tempo come from
  // the live state.
  return {.order = r.order,
          .row = r.row,
          .tick_in_row = e_.state.tick,
          .row_read = r.row_read,
          .loop_jump = r.loop_jump,
          .loop_target = r.loop_target,
          .song_ended = e_.player_state >= kPlayerSongEnded,
          .jump_taken = r.jump_taken,
          .speed = e_.state.speed,
          .tempo = e_.state.tick_divisor};
}

ChannelView SbSongView::channel(int k) const {
  const ChannelState& c = e_.channel[k];
  return {.period = c.period,
          .volume = c.output_volume,
          .sample = c.instrument,
          .tick_in_row = e_.state.tick,
          .loop = PatternLoop{c.loop_start_row, c.loop_count}};
}

VoiceView SbSongView::voice(int k) {
  const ChannelState& c = e_.channel[k];
  // A step of 384 at rate 22050 gives 384 * 22050 / 256 = 33075 Hz; the 64-bit product cannot
  // overflow.
  if (c.sample == 0) return {};
  // The voice steps through `step` / 256 sample bytes per output sample.
  return {.hz = uint64_t{c.step} * rate_ / 256, .playing = true};
}

uint64_t trace_first_pass(SbSequencer& e, std::ostream& out, uint32_t mixing_rate,
                          uint64_t max_ticks, const std::function<void()>& after_tick) {
  SbSongView view(e, mixing_rate);
  TraceWriter trace(out);
  FirstPass pass;
  trace.header();
  SequencerReset(e);
  e.step_constant = step_constant(mixing_rate);
  uint64_t ticks = 0;
  for (; ticks < max_ticks; ++ticks) {
    SequencerTick(e);
    // Tested before mixing and tracing, so the tick that ends the pass is neither written nor
    // counted.
    if (pass.ended(view)) break;
    if (after_tick) after_tick();
    trace.tick(view);
  }
  return ticks;
}

}  // namespace plovika
