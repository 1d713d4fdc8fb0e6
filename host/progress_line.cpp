// The progress line: carriage return, the text, and the rest of the line erased.
#include "host/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include "host/standard_streams.h"

namespace plovika::host {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);

}  // namespace

ProgressLine::ProgressLine() : terminal_(takes_escapes(STDERR_FILENO)) {}

bool ProgressLine::due() const { return terminal_ && Clock::now() - last_ >= kInterval; }

void ProgressLine::show(const std::string& text) {
  if (!terminal_) return;
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  shown_ = true;
  last_ = Clock::now();
}

void ProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace plovika::host
