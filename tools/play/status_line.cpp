/*
 * Keeps one progress line redrawn in place on standard error; when that is not a terminal, show()
 * and finish() return at once.
 */
#include "tools/play/status_line.h"

#include <unistd.h>

#include <cstdio>

namespace plovika::play {

StatusLine::StatusLine(std::string title)
    : enabled_(isatty(STDERR_FILENO) != 0), title_(std::move(title)) {}

void StatusLine::show(int order, int song_length, int row, double seconds, bool force) {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  if (!force && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;
  int minutes = static_cast<int>(seconds) / 60;
  std::fprintf(stderr, "\r\x1b[K%s  position %d/%d row %02d  %d:%04.1f", title_.c_str(),
               order + 1, song_length, row, minutes, seconds - 60.0 * minutes);
  std::fflush(stderr);
}

void StatusLine::finish() {
  if (!enabled_ || !drawn_) return;
  std::fputc('\n', stderr);
  // Cleared so that the destructor's finish() prints no second newline and a later show() draws
  // without waiting.
  drawn_ = false;
}

}  // namespace plovika::play
