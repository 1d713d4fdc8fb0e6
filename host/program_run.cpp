// Runs a program with a host attached: how it ended, and what the host still has to write.
#include "host/program_run.h"

#include <cstdio>

namespace plovika::host {

namespace {

// Runs the program; returns its exit status and whether it ended by itself.
int run_program(Machine& m, Host& host, const std::function<void(Machine&)>& program, bool& ended) {
  ended = false;
  try {
    program(m);
    ended = true;
    return 0;
  } catch (const ProgramExit& e) {
    ended = true;
    return e.status;
  } catch (const MachineStopped& s) {
    if (s.why == MachineStopped::Why::kClosed) return 0;
    host.clear_progress();
    std::fprintf(stderr, "plovika: stopped after %.1f virtual seconds (PLOVIKA_TIMEOUT)\n",
                 static_cast<double>(m.now()) / kSecond);
    return kExitTimeout;
  }
}

}  // namespace

int run_attached(Machine& m, Host& host, const std::function<void(Machine&)>& program,
                 bool& ended) {
  m.attach_host(&host);
  int status = 0;
  try {
    status = run_program(m, host, program, ended);
    // The audio up to the run's last moment, so an hour holds an hour's samples to the one.
    m.render_sound_to_now();
  } catch (...) {
    m.attach_host(nullptr);
    throw;  // the host's destructor closes the window on the way out
  }
  m.attach_host(nullptr);
  std::string error;
  if (!host.finish(error)) {
    // Output that could not be written matters more to a script than how the program ended.
    std::fprintf(stderr, "plovika: %s\n", error.c_str());
    status = kExitHostFailed;
  }
  return status;
}

}  // namespace plovika::host
