// A line of progress on the terminal, written over itself, for work long enough to wonder
// about (a video being encoded). Only when standard error is a terminal: a pipe or a file gets
// none of it, so what scripts read stays as it was.
#pragma once

#include <chrono>
#include <string>

namespace plovika::host {

class ProgressLine {
 public:
  ProgressLine();
  // Whether a new text would be shown now: on a terminal, a few times a second at most.
  bool due() const;
  // Shows `text` over the line shown before.
  void show(const std::string& text);
  // Removes the line, if one is shown, so that what comes next starts on a clean line.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;

  bool terminal_;
  bool shown_ = false;
  Clock::time_point last_{};
};

}  // namespace plovika::host
