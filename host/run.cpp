#include "host/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "host/headless_host.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "host/window_host.h"
#include "platform/vga.h"

namespace plovika::host {

namespace {

// The host could not be set up (no display, an output folder that cannot be written).
constexpr int kExitHostFailed = 1;
constexpr int kExitInternalError = 70;

std::unique_ptr<Host> make_host(Machine& m, HostKind kind, const HostSettings& settings,
                                std::string& error) {
  if (kind == HostKind::kWindow) return WindowHost::open(m, settings, error);
  auto headless = std::make_unique<HeadlessHost>(m, settings);
  if (!headless->start(error)) return nullptr;
  return headless;
}

// Runs the program; returns its exit status and whether it ended by itself.
int run_program(Machine& m, const std::function<void(Machine&)>& program, bool& ended) {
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
    std::fprintf(stderr, "plovika: stopped after %.1f virtual seconds (PLOVIKA_TIMEOUT)\n",
                 static_cast<double>(m.now()) / kSecond);
    return kExitTimeout;
  }
}

}  // namespace

int run_with(MachineConfig config, HostKind kind, const HostSettings& settings,
             const std::function<void(Machine&)>& program, RunOptions options) {
  StopSignals signals;
  Machine m(std::move(config));
  std::string error;
  std::unique_ptr<Host> host = make_host(m, kind, settings, error);
  if (!host) {
    std::fprintf(stderr, "plovika: %s\n", error.c_str());
    return kExitHostFailed;
  }
  if (kind == HostKind::kHeadless) {
    m.set_deadline(settings.timeout.value_or(kDefaultTimeout));
  } else if (settings.timeout) {
    m.set_deadline(*settings.timeout);
  }
  m.attach_host(host.get());
  bool ended = false;
  int status = 0;
  try {
    status = run_program(m, program, ended);
    // The audio up to the run's last moment, so an hour holds an hour's samples to the one.
    m.render_sound_to_now();
  } catch (...) {
    m.attach_host(nullptr);
    throw;  // the host's destructor closes the window on the way out
  }
  m.attach_host(nullptr);
  if (!host->finish(error)) {
    // Output that could not be written matters more to a script than how the program ended.
    std::fprintf(stderr, "plovika: %s\n", error.c_str());
    status = kExitHostFailed;
  }
  host.reset();
  if (stop_signal() != 0) return signal_exit_status(stop_signal());
  if (ended && status == 0 && options.print_text_screen_at_exit) print_text_screen(m.vga());
  return status;
}

int run(int argc, char** argv, const std::function<void(Machine&)>& program,
        RunOptions options) {
  StopSignals signals;  // from the start: a window system would take them for its own
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  std::string error;
  auto settings = read_settings([](const char* name) { return std::getenv(name); }, args, error);
  if (!settings) {
    std::fprintf(stderr, "plovika: %s\n", error.c_str());
    return kExitBadSetting;
  }
  HostKind kind = settings->kind.value_or(window_available() ? HostKind::kWindow
                                                            : HostKind::kHeadless);
  if (!settings->kind && kind == HostKind::kHeadless && display_named()) {
    std::fprintf(stderr, "plovika: the display cannot be opened, so this runs headless\n");
  }
  if (settings->time_of_day) {
    settings->config.time_of_day = *settings->time_of_day;
  } else if (kind == HostKind::kWindow) {
    settings->config.time_of_day = local_time_of_day();
  }
  try {
    return run_with(std::move(settings->config), kind, settings->host, program, options);
  } catch (const std::exception& e) {
    // The host is gone by now (window closed, files flushed); say what happened and end.
    std::fprintf(stderr, "plovika: stopped by an internal error: %s\n", e.what());
    return kExitInternalError;
  }
}

}  // namespace plovika::host
