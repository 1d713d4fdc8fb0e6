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

// Mixes as the sound arrives: the output goes as far as every card in the mix has reached. All
// cards start at power-on, so a card's frame n meets every other card's frame n. A card is in
// the mix from power-on once joined, or else from its first sound block; of a card that comes
// in late, what the mix has already passed is dropped, so that it stays in step.
class LineMixer {
 public:
  explicit LineMixer(uint32_t out_rate);

  uint32_t out_rate() const { return out_rate_; }
  // Puts `source` in the mix before it gives anything: the mix waits for it from power-on.
  void join(AudioSource source);
  // Takes `count` frames that `source` made at `rate` and appends to `out` the mixed frames now
  // ready at the output rate.
  void add(AudioSource source, const int16_t* frames, size_t count, uint32_t rate,
           std::vector<int16_t>& out);
  // Appends the rest, as long as the longest card that made a sound; a card that gave only
  // silence adds nothing, not even length, unless no card made a sound.
  void finish(std::vector<int16_t>& out);

 private:
  struct Line {
    explicit Line(uint32_t out_rate) : converter(out_rate) {}
    RateConverter converter;
    // Converted, not mixed yet: the samples from `head` on. What is mixed is cut off the front
    // only once it is half of the buffer, so a card far ahead of the other costs no copying.
    std::vector<int16_t> pending;
    size_t head = 0;
    uint64_t start = 0;  // the output frame of pending[head]
    bool joined = false;
    bool sounded = false;  // gave a sample other than zero
    size_t frames() const { return (pending.size() - head) / 2; }
    uint64_t end() const { return start + frames(); }
    void consume(size_t n);
  };
  // Lets lines that lag behind the mix drop what it has already passed.
  void drop_passed();
  // The output frame every line in the mix has reached.
  uint64_t ready_through() const;
  void mix_out(uint64_t through, std::vector<int16_t>& out);

  uint32_t out_rate_;
  std::vector<Line> lines_;
  uint64_t mixed_ = 0;  // output frames given so far
};

}  // namespace plovika::host
