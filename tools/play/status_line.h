// The line plovika-play keeps up to date on a terminal: title, position and elapsed time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace plovika::play {

class StatusLine {
 public:
  // Shown only when standard error is a terminal.
  explicit StatusLine(std::string title);
  ~StatusLine() { finish(); }

  // Redraws the line if a tenth of a second of real time has passed (or `force`).
  void show(int order, int song_length, int row, double seconds, bool force = false);
  // Leaves the last state on its own line.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool drawn_ = false;
  std::string title_;
  Clock::time_point last_{};
};

}  // namespace plovika::play
