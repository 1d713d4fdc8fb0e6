// The keys of real-time play, read from the terminal without echo or waiting for Enter; the
// terminal is given back as it was when this ends, however the play ended, and while the
// listener has the job stopped (Ctrl+Z).
#pragma once

#include <termios.h>

#include <chrono>
#include <string>

namespace plovika::play {

// kChannel1 to kChannel10 follow each other, so a channel's key is kChannel1 + its index.
enum class PlayKey {
  kNone,
  kPause,
  kQuit,
  kNext,
  kPrevious,
  kBack,
  kForward,
  kSeekBack,
  kSeekOn,
  kHelp,
  kSuspend,  // Ctrl+Z: TerminalKeys::suspend() stops the job
  kRedraw,   // the terminal changed its size, or the job went on after a stop
  kChannel1,
  kChannel10 = kChannel1 + 9,
};

// The channel, from 0, whose key `key` is; -1 for any other key.
inline int channel_of_key(PlayKey key) {
  const int k = static_cast<int>(key) - static_cast<int>(PlayKey::kChannel1);
  return k >= 0 && k < 10 ? k : -1;
}

// What the bytes a terminal sent mean, the first key that means anything: space pauses,
// q or Esc quits, n and p go to the next and the previous file, the left and right arrows a
// position back or on, the down and up arrows 10 seconds back or on, 1 to 9 and 0 mute or
// unmute channels 1 to 10, h or ? shows the keys. `pending` keeps the start of an escape
// sequence that has not fully come yet.
PlayKey decode_keys(std::string& pending);

// The keys for the listener, a line each, as h shows them.
const char* keys_text();

class TerminalKeys {
 public:
  // Takes standard input over when it is a terminal and `wanted`; does nothing otherwise.
  explicit TerminalKeys(bool wanted);
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // The next key pressed since the last call, without waiting; first a stop the listener
  // asked for, or a change of the terminal's size.
  PlayKey poll();
  // Gives the terminal back as it was and stops the job; returns when the job goes on, with
  // the keys taken again (once the job is in the foreground).
  void suspend();

 private:
  void take();
  void set_mode();
  void give_back();

  bool active_ = false;  // standard input is a terminal whose mode this changes
  bool taken_ = false;   // the terminal is in this program's mode now
  termios saved_{};
  std::string pending_;
  std::chrono::steady_clock::time_point last_read_{};
};

}  // namespace plovika::play
