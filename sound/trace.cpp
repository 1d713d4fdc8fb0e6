#include "sound/trace.h"

#include <algorithm>

#include "sound/tables.h"

namespace plovika {

void TraceWriter::Header() {
  out_ << "tick\torder\trow\ttick_in_row\tchannel\tperiod\thz\tvolume\tsample\tplaying\n";
}

void TraceWriter::Tick(const SbEngine& e) {
  for (int k = 0; k < e.song.channel_count; ++k) {
    const ChannelState& c = e.channel[k];
    bool playing = c.sample != 0;
    uint64_t hz = playing ? uint64_t{c.step} * rate_ / 256 : 0;
    out_ << tick_ << '\t' << int{e.report.order} << '\t' << int{e.report.row} << '\t'
         << int{e.seq.tick} << '\t' << k << '\t' << c.period << '\t' << hz << '\t'
         << int{c.output_volume} << '\t' << int{c.instrument} << '\t' << (playing ? 1 : 0)
         << '\n';
  }
  ++tick_;
}

bool FirstPass::Ended(const SbEngine& e) {
  if (e.player_state >= kPlayerSongEnded) return true;
  const TickReport& r = e.report;
  size_t base = size_t{r.order} * kRowsPerPattern;
  if (r.row_read) {
    if (played_.test(base + r.row)) return true;
    played_.set(base + r.row);
  }
  if (r.loop_jump) {
    // The loop's rows are played again as part of this pass.
    int from = std::min<int>(r.loop_target, r.row), to = std::max<int>(r.loop_target, r.row);
    for (int row = from; row <= to; ++row) played_.reset(base + static_cast<size_t>(row));
  }
  return false;
}

uint64_t TraceFirstPass(SbEngine& e, std::ostream& out, uint32_t mixing_rate, uint64_t max_ticks,
                        const std::function<void()>& after_tick) {
  TraceWriter trace(out, mixing_rate);
  FirstPass pass;
  trace.Header();
  SequencerReset(e);
  e.step_constant = StepConstant(mixing_rate);
  uint64_t ticks = 0;
  for (; ticks < max_ticks; ++ticks) {
    SequencerTick(e);
    if (pass.Ended(e)) break;
    if (after_tick) after_tick();
    trace.Tick(e);
  }
  return ticks;
}

}  // namespace plovika
