// The status line on standard error, redrawn in place.
#include "app/plovika-play/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/standard_streams.h"

namespace plovika::play {

std::string clock_text(double seconds) {
  const int minutes = static_cast<int>(seconds) / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%04.1f", minutes, seconds - 60.0 * minutes);
  return text;
}

namespace {

// The terminal's width, asked anew each time so that the line follows a resize; COLUMNS
// when the terminal does not say, 0 when nothing does.
size_t columns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* text = std::getenv("COLUMNS");
  const long n = text ? std::strtol(text, nullptr, 10) : 0;
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// In the background a job's line would be drawn over the shell's.
bool in_foreground() { return tcgetpgrp(STDERR_FILENO) == getpgrp(); }

// "  muted 1,3" for the channels whose bits are set in `channels`; empty for none.
std::string muted_text(uint32_t channels) {
  std::string s;
  for (int k = 0; k < 32; ++k) {
    if (channels >> k & 1) s += (s.empty() ? "  muted " : ",") + std::to_string(k + 1);
  }
  return s;
}

}  // namespace

StatusLine::StatusLine(std::string title)
    : enabled_(shown_on_terminal()), title_(std::move(title)) {}

bool StatusLine::shown_on_terminal() { return host::takes_escapes(STDERR_FILENO); }

void StatusLine::show(int order, int song_length, int row, double seconds, bool force) {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  if (!force && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  if (!in_foreground()) return;
  drawn_ = true;
  const std::string total = total_ > 0 ? " / " + clock_text(total_) : "";
  const std::string rate = rate_ > 0 ? "  " + std::to_string(rate_) + " Hz" : "";
  char place[64];
  std::snprintf(place, sizeof place, "  position %d/%d row %02d  ", order + 1, song_length, row);
  std::string line = title_ + place + clock_text(seconds) + total + rate + muted_text(muted_) +
                     (paused_ ? "  (paused: space plays on)" : "");
  // One column short of the width: a line that fills the last column wraps on some terminals.
  if (const size_t width = columns(); width > 0 && line.size() >= width) line.resize(width - 1);
  std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
  std::fflush(stderr);
}

void StatusLine::finish() {
  if (!enabled_ || !drawn_) return;
  std::fputc('\n', stderr);
  drawn_ = false;
}

}  // namespace plovika::play
