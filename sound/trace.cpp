#include "sound/trace.h"

#include <algorithm>

namespace plovika {

void TraceWriter::header() {
  out_ << "tick\torder\trow\ttick_in_row\tchannel\tperiod\thz\tvolume\tsample\tplaying\n";
}

void TraceWriter::tick(SongView& song) {
  const SongPosition at = song.position();
  for (int k = 0; k < song.channel_count(); ++k) {
    const ChannelView c = song.channel(k);
    const VoiceView v = song.voice(k);
    out_ << tick_ << '\t' << int{at.order} << '\t' << int{at.row} << '\t' << int{c.tick_in_row}
         << '\t' << k << '\t' << c.period << '\t' << v.hz << '\t' << int{c.volume} << '\t'
         << int{c.sample} << '\t' << (v.playing ? 1 : 0) << '\n';
  }
  ++tick_;
}

bool FirstPass::ended(const SongView& song) {
  // Every song that ends comes back to a state it was in; only one whose pass never ends
  // loops for ever.
  const bool came_back_to_a_row = came_back(song.position());
  const bool repeats = repeat_.repeats(song);
  endless_ = repeats && !came_back_to_a_row;
  return came_back_to_a_row || repeats;
}

bool FirstPass::came_back(const SongPosition& at) {
  if (at.song_ended) return true;
  size_t base = size_t{at.order} * kRowsPerPattern;
  if (at.row_read) {
    if (played_.test(base + at.row)) return true;
    played_.set(base + at.row);
  }
  if (at.loop_jump) {
    // The loop's rows are played again as part of this pass.
    int from = std::min<int>(at.loop_target, at.row), to = std::max<int>(at.loop_target, at.row);
    for (int row = from; row <= to; ++row) played_.reset(base + static_cast<size_t>(row));
  }
  return false;
}

}  // namespace plovika
