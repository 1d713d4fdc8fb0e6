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

StopSignals::StopSignals() {
  if (depth++ > 0) return;
  caught = 0;
  struct sigaction action {};
  action.sa_handler = &on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    // A signal ignored from the start (nohup, a background job of a script) stays ignored.
    sigaction(kStopSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  if (--depth > 0) return;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &previous[i], nullptr);
  }
}

int stop_signal() { return caught; }

}  // namespace plovika::host
