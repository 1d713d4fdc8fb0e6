// The machine's cards into one stream, as two line-outs cabled into one amplifier: each card's
// sound goes from its own rate to the output rate on its own, and the two are added sample by
// sample. A card that only ever gives silence adds nothing, so one card playing beside an idle
// one sounds exactly as it does alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/rate_converter.h"
#include "platform/host_sink.h"

namespace plovika::host {

// Adds `samples` samples of `line` onto `mix`, clipped to 16 bits as the amplifier's input
// would be driven to its limit.
void mix_into(int16_t* mix, const int16_t* line, size_t samples);

// Mixes as the sound arrives, for a host that plays it out: the output goes as far as every
// card heard from has reached. All cards start at power-on, so a card's frame n meets every
// other card's frame n; of a card first heard from late, what the mix has already passed is
// dropped, so that it stays in step.
class LineMixer {
 public:
  explicit LineMixer(uint32_t out_rate);

  uint32_t out_rate() const { return out_rate_; }
  // Takes `count` frames that `source` made at `rate` and appends to `out` the mixed frames now
  // ready at the output rate.
  void add(AudioSource source, const int16_t* frames, size_t count, uint32_t rate,
           std::vector<int16_t>& out);

 private:
  struct Line {
    explicit Line(uint32_t out_rate) : converter(out_rate) {}
    RateConverter converter;
    std::vector<int16_t> pending;  // converted, not mixed yet
    uint64_t start = 0;            // the output frame of pending[0]
    bool heard = false;
  };
  // The frames every line heard from has reached; lines that lag behind the mix drop what it
  // has already passed.
  uint64_t ready_through();
  void mix_out(uint64_t through, std::vector<int16_t>& out);

  uint32_t out_rate_;
  std::vector<Line> lines_;
  uint64_t mixed_ = 0;  // output frames given so far
};

}  // namespace plovika::host
