// What the emulated PC hands to the program's front-end: pictures, sound, console text, and
// the chance to hold virtual time to real time while the program waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/time.h"

namespace plovika {

class HostSink {
 public:
  virtual ~HostSink() = default;
  // A vertical retrace began; `retrace` counts retraces from power-on (the first is 1). The
  // picture the VGA shows for it can be rendered now.
  virtual void frame(uint64_t retrace) { (void)retrace; }
  // Interleaved stereo 16-bit PCM a sound device produced at `rate` frames per second.
  virtual void audio(const int16_t* frames, size_t count, uint32_t rate) {
    (void)frames;
    (void)count;
    (void)rate;
  }
  // Console output of the program, already converted to UTF-8.
  virtual void console(std::string_view utf8) = 0;
  // Virtual time has moved on; a real-time host sleeps here until the moment has come and
  // reads its input. Called after a step of time when a millisecond or more has passed since
  // the last call; a polling wait steps from event to event, a few milliseconds apart at most
  // while the music's clock runs.
  virtual void pace(Time now) { (void)now; }
};

}  // namespace plovika
