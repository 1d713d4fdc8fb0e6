// The line plovika-play keeps up to date on a terminal: title, position, elapsed time, the
// first pass's length, the card's rate, and whether play is paused.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace plovika::play {

// A length of time as M:SS.s.
std::string clock_text(double seconds);

class StatusLine {
 public:
  // Shown only when standard error is a terminal that takes escapes (not TERM=dumb).
  explicit StatusLine(std::string title);
  ~StatusLine() { finish(); }

  // Whether standard error shows the status line.
  static bool shown_on_terminal();

  // Redraws the line if a tenth of a second of real time has passed (or `force`), cut to the
  // terminal's width so that it never wraps.
  void show(int order, int song_length, int row, double seconds, bool force = false);
  // The first pass's length in seconds, shown after the elapsed time when above 0.
  void set_total(double seconds) { total_ = seconds; }
  // The rate the card plays, shown at the end when above 0.
  void set_rate(uint32_t hz) { rate_ = hz; }
  void set_paused(bool paused) { paused_ = paused; }
  // The channels silenced, bit k for channel k + 1, named at the end of the line.
  void set_muted(uint32_t channels) { muted_ = channels; }
  // Leaves the last state on its own line.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool drawn_ = false;
  std::string title_;
  double total_ = 0;
  uint32_t rate_ = 0;
  bool paused_ = false;
  uint32_t muted_ = 0;
  Clock::time_point last_{};
};

}  // namespace plovika::play
