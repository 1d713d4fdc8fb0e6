// The status line on standard error, redrawn in place.
#include "app/plovika-play/status_line.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace plovika::play {

namespace {

// M:SS.s
std::string clock_text(double seconds) {
  const int minutes = static_cast<int>(seconds) / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%04.1f", minutes, seconds - 60.0 * minutes);
  return text;
}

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
    : enabled_(isatty(STDERR_FILENO) != 0), title_(std::move(title)) {}

void StatusLine::show(int order, int song_length, int row, double seconds, bool force) {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  if (!force && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;
  const std::string total = total_ > 0 ? " / " + clock_text(total_) : "";
  const std::string rate = rate_ > 0 ? "  " + std::to_string(rate_) + " Hz" : "";
  std::fprintf(stderr, "\r\x1b[K%s  position %d/%d row %02d  %s%s%s%s%s", title_.c_str(), order + 1,
               song_length, row, clock_text(seconds).c_str(), total.c_str(), rate.c_str(),
               muted_text(muted_).c_str(), paused_ ? "  (paused: space plays on)" : "");
  std::fflush(stderr);
}

void StatusLine::finish() {
  if (!enabled_ || !drawn_) return;
  std::fputc('\n', stderr);
  drawn_ = false;
}

}  // namespace plovika::play
