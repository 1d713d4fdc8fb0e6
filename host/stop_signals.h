// SIGINT, SIGTERM and SIGHUP end a run as its own end would: the machine stops at its next
// step of time, every output is completed or removed and the terminal left as it was, and the
// program exits with the status a shell reports for the signal. So does SIGPIPE, when the
// reader of standard output went away (`| head`). A handler can only set a flag; the run looks
// at it as time goes by.
#pragma once

#include <signal.h>

#include <span>

namespace plovika::host {

// Sets `handler` for each of `signals` (restarting the calls it breaks into), but for one that
// is ignored when it starts (nohup, a background job of a script), which stays ignored.
// `previous` keeps what each had before, for restore_signals.
void catch_unless_ignored(std::span<const int> signals, void (*handler)(int),
                          struct sigaction* previous);
void restore_signals(std::span<const int> signals, const struct sigaction* previous);

// Catches the four signals while it lives, but for one that is ignored when it starts
// (scopes may nest; the outermost one clears what was caught before and puts the previous
// handlers back).
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// The signal caught, or 0 while none came.
int stop_signal();

// What a shell reports for a program that `signal` ended: 128 + its number (130 for SIGINT,
// 143 for SIGTERM, 129 for SIGHUP, 141 for SIGPIPE).
inline int signal_exit_status(int signal) { return 128 + signal; }

}  // namespace plovika::host
