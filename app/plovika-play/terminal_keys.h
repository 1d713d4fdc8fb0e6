// The keys of real-time play, read from the terminal without echo or waiting for Enter; the
// terminal is given back as it was when this ends, however the play ended.
#pragma once

#include <termios.h>

#include <chrono>
#include <string>

namespace plovika::play {

enum class PlayKey { kNone, kPause, kQuit, kNext, kBack, kForward };

// What the bytes a terminal sent mean, the first key that means anything: space pauses,
// q or Esc quits, n goes to the next file, the left and right arrows a position back or on.
// `pending` keeps the start of an escape sequence that has not fully come yet.
PlayKey decode_keys(std::string& pending);

class TerminalKeys {
 public:
  // Takes standard input over when it is a terminal; does nothing otherwise.
  TerminalKeys();
  ~TerminalKeys();
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  // The next key pressed since the last call, without waiting.
  PlayKey poll();

 private:
  bool active_ = false;
  termios saved_{};
  std::string pending_;
  std::chrono::steady_clock::time_point last_read_{};
};

}  // namespace plovika::play
