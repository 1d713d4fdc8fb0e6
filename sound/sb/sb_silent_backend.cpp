#include "sound/sb/sb_silent_backend.h"

#include <algorithm>

#include "platform/machine.h"
#include "sound/tables.h"

namespace plovika {

namespace {
// The player's clock interrupt comes 1024 times a second; a tick every tick divisor of them.
constexpr Time kClockPeriod = kSecond / 1024;
}  // namespace

bool SbSilentBackend::load(std::string_view file, int32_t offset) {
  if (!SbLoad(seq_, file, offset)) return false;
  SequencerReset(seq_);
  seq_.step_constant = step_constant(rate_);
  return true;
}

void SbSilentBackend::run(Time limit, const std::function<bool()>& done) {
  Machine& m = seq_.m;
  while (!done() && m.now() < limit) {
    m.advance(std::min<Time>(seq_.state.tick_divisor * kClockPeriod, limit - m.now()));
    if (m.now() >= limit) break;
    SequencerTick(seq_);
    if (after_tick_) after_tick_();
  }
}

}  // namespace plovika
