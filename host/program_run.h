// Runs a program on a machine with a host attached, and turns the way it ended into a status.
// The same for every host, whether a terminal command or the browser page started the run.
#pragma once

#include <functional>
#include <string>

#include "host/host.h"
#include "platform/machine.h"

namespace plovika::host {

// Runs `program` on `m` with `host` attached, then finishes the host. Returns ProgramExit's
// status (0 when the program returns), 0 when the host was closed, kExitTimeout when the time
// limit passed, and kExitHostFailed when an output could not be written (with a message on
// stderr). `ended` tells whether the program ended by itself.
int run_attached(Machine& m, Host& host, const std::function<void(Machine&)>& program, bool& ended);

inline constexpr int kExitTimeout = 124;
inline constexpr int kExitBadSetting = 2;
// The host could not be set up (no display, an output folder that cannot be written).
inline constexpr int kExitHostFailed = 1;

}  // namespace plovika::host
