// The handlers of the stop signals and the flag they set.
#include "host/stop_signals.h"

#include <csignal>
#include <iterator>

namespace plovika::host {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile std::sig_atomic_t caught = 0;
int depth = 0;
struct sigaction previous[std::size(kStopSignals)];

void on_stop_signal(int signal) {
  if (caught == 0) caught = signal;  // the first one decides the exit status
}

}  // namespace

void catch_unless_ignored(std::span<const int> signals, void (*handler)(int),
                          struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < signals.size(); ++i) {
    // Asks without changing anything, so an ignored signal is not caught even for a moment.
    sigaction(signals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(signals[i], &action, nullptr);
  }
}

void restore_signals(std::span<const int> signals, const struct sigaction* previous) {
  for (size_t i = 0; i < signals.size(); ++i) sigaction(signals[i], &previous[i], nullptr);
}

StopSignals::StopSignals() {
  // Only the outermost scope goes on: a nested one would save on_stop_signal itself as the
  // previous handler and forget a signal already caught.
  if (depth++ > 0) return;
  // Cleared before the handlers go in, so a signal arriving right after is kept.
  caught = 0;
  catch_unless_ignored(kStopSignals, &on_stop_signal, previous);
}

StopSignals::~StopSignals() {
  if (--depth > 0) return;
  restore_signals(kStopSignals, previous);
}

// Still holds the signal after the last scope has ended, until a new outermost one clears it.
int stop_signal() { return caught; }

}  // namespace plovika::host
