// Runs a program in the page, again and again as the page asks.
#include "host/web/page_run.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "host/program_run.h"
#include "host/settings.h"
#include "host/web/browser.h"
#include "host/web/web_host.h"

namespace plovika::host::web {

namespace {

constexpr unsigned kStartPollMs = 50;

// The sleep hands the thread back to the browser; without it the click or key that asks for a
// start could never be handled.
void wait_for_start() {
  while (!plovika_web_start_asked()) emscripten_sleep(kStartPollMs);
}

}  // namespace

int run_in_page(int argc, char** argv, const std::function<void(Machine&)>& program) {
  // Skips the program name; with argc 0 the min keeps the range empty instead of starting past its
  // end.
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  std::string error;
  auto settings = read_settings([](const char* name) { return std::getenv(name); }, args, error);
  if (!settings) {
    plovika_web_refused(error.c_str());
    return kExitBadSetting;
  }
  for (;;) {
    wait_for_start();
    // A fresh copy for each run, because the move into the machine below would leave nothing for
    // the next one.
    MachineConfig config = settings->config;
    config.time_of_day = settings->time_of_day.value_or(local_time_of_day());
    Machine m(std::move(config));
    if (settings->host.timeout) m.set_deadline(*settings->host.timeout);
    // Declared after the machine it refers to, so it is destroyed first.
    WebHost host(m, settings->host);
    bool ended = false;
    plovika_web_ended(run_attached(m, host, program, ended));
  }
}

}  // namespace plovika::host::web
