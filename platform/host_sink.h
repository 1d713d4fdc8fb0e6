// What the emulated PC hands to the program's front-end: pictures, sound, console text, and
// the chance to hold virtual time to real time while the program waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/picture.h"
#include "platform/time.h"

namespace plovika {

// A frame the VGA has shown, handed over as its vertical retrace begins.
// The machine's sound devices. Each card is a line-out of its own, with its own rate, as two
// cards in one PC were cabled into one amplifier.
enum class AudioSource : uint8_t { kSoundBlaster, kGus };
inline constexpr size_t kAudioSources = 2;

struct Frame {
  uint64_t retrace = 0;  // counts retraces from power-on; the first is 1
  Time at = 0;           // the moment the retrace began
  // What the screen showed, when the host asked for it; null otherwise. Lent for the call.
  const Picture* picture = nullptr;
};

class HostSink {
 public:
  virtual ~HostSink() = default;
  // Whether the frame of retrace `retrace` should come with its picture: rendering costs time,
  // and a host that saves a few frames has no use for the others.
  virtual bool wants_picture(uint64_t retrace) {
    (void)retrace;
    return false;
  }
  // A vertical retrace began. The host takes what it needs from `f` and must not drive the
  // machine from here: a port access would let time pass in the middle of the VGA's event.
  virtual void frame(const Frame& f) { (void)f; }
  // Interleaved stereo 16-bit PCM a sound device produced at `rate` frames per second.
  virtual void audio(const int16_t* frames, size_t count, uint32_t rate) {
    (void)frames;
    (void)count;
    (void)rate;
  }
  // The same, from one card of the machine. A host that mixes the cards takes it here; a sink
  // that serves one card at a time has nothing to tell apart and gets it through audio().
  virtual void card_audio(AudioSource source, const int16_t* frames, size_t count, uint32_t rate) {
    (void)source;
    audio(frames, count, rate);
  }
  // Console output of the program, already converted to UTF-8.
  virtual void console(std::string_view utf8) = 0;
  // Virtual time has moved on; a real-time host sleeps here until the moment has come and
  // reads its input. Called after a step of time when a millisecond or more has passed since
  // the last call; a polling wait steps from event to event, a few milliseconds apart at most
  // while the music's clock runs.
  virtual void pace(Time now) { (void)now; }
  // Virtual time went on to `now` with no host attached (a player's seek plays the song up to
  // there unheard): a real-time host holds time to real time from here, as from its start,
  // rather than sleep as long as the skip.
  virtual void resume_at(Time now) { (void)now; }
};

}  // namespace plovika
