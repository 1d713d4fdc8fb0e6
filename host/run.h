// The entry point of programs that run on the emulated PC (the intro, the module player):
// builds a machine from the PLOVIKA_* settings and the arguments, runs the program on the
// chosen host and turns the way it ended into an exit status.
#pragma once

#include <functional>

#include "host/program_run.h"
#include "host/settings.h"
#include "platform/machine.h"

namespace plovika::host {

struct RunOptions {
  // When the program ended with status 0 in 80 x 25 text, print the screen above the cursor
  // to the terminal, as the DOS screen would have stayed.
  bool print_text_screen_at_exit = false;
};

// Returns ProgramExit's status (0 when the program returns), 124 when the time limit passed,
// 0 when the window was closed, 2 for a malformed setting (with a message on stderr), 1 when
// the host could not be set up or an output could not be written, 70 after an internal error
// (the host is closed first), and 128 + the signal's number after SIGINT, SIGTERM, SIGHUP or
// SIGPIPE.
int run(int argc, char** argv, const std::function<void(Machine&)>& program,
        RunOptions options = {});

// For tools that build their own configuration and choose the host themselves.
int run_with(MachineConfig config, HostKind kind, const HostSettings& settings,
             const std::function<void(Machine&)>& program, RunOptions options = {});

}  // namespace plovika::host
