/*
 * Turns the environment and the arguments into one program run and its exit status. run reads the
 * settings, settles the host and the clock, then hands over to run_with, which builds the machine
 * and its host, sets the time limit and calls run_attached. An exception that leaves run_with is
 * caught only in run, so code calling run_with directly has to handle it.
 */
#include "host/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "host/headless_host.h"
#include "host/program_run.h"
#include "host/standard_streams.h"
#include "host/stop_signals.h"
#include "host/text_screen.h"
#include "host/window_host.h"
#include "platform/vga.h"

namespace plovika::host {

namespace {

constexpr int kExitInternalError = 70;

std::unique_ptr<Host> make_host(Machine& m, HostKind kind, const HostSettings& settings,
                                std::string& error) {
  if (kind == HostKind::kWindow) return WindowHost::open(m, settings, error);
  auto headless = std::make_unique<HeadlessHost>(m, settings);
  if (!headless->start(error)) return nullptr;
  return headless;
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
  // A headless run gets a limit even when none is set; a window run has one only on request.
  if (kind == HostKind::kHeadless) {
    m.set_deadline(settings.timeout.value_or(kDefaultTimeout));
  } else if (settings.timeout) {
    m.set_deadline(*settings.timeout);
  }
  bool ended = false;
  int status = run_attached(m, *host, program, ended);
  // The host goes before anything is printed and while the machine it was made with still exists.
  // Declaring it after m keeps that order when an exception unwinds, too.
  host.reset();
  // A signal outranks the status from run_attached: SIGINT (2) gives 130 even if an output also
  // failed.
  if (stop_signal() != 0) return signal_exit_status(stop_signal());
  // Status 0 alone is not enough: a closed host also gives 0, but leaves ended false.
  if (ended && status == 0 && options.print_text_screen_at_exit) print_text_screen(m.vga());
  return status;
}

int run(int argc, char** argv, const std::function<void(Machine&)>& program, RunOptions options) {
  StopSignals signals;  // from the start: a window system would take them for its own
  // Skips the program's name; with argc 0 both ends are argv, so the list is empty.
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  std::string error;
  auto settings = read_settings([](const char* name) { return std::getenv(name); }, args, error);
  if (!settings) {
    std::fprintf(stderr, "plovika: %s\n", error.c_str());
    return kExitBadSetting;
  }
  // Only a run that was not told its host looks for a display.
  HostKind kind = settings->kind       ? *settings->kind
                  : window_available() ? HostKind::kWindow
                                       : HostKind::kHeadless;
  if (!settings->kind && kind == HostKind::kHeadless && display_named()) {
    std::fprintf(stderr, "plovika: the display cannot be opened, so this runs headless\n");
  }
  // A set time wins on either host; without one, a headless run keeps the configuration's own
  // default, so its clock does not depend on when it is started.
  if (settings->time_of_day) {
    settings->config.time_of_day = *settings->time_of_day;
  } else if (kind == HostKind::kWindow) {
    settings->config.time_of_day = local_time_of_day();
  }
  try {
    const int status = run_with(std::move(settings->config), kind, settings->host, program,
                                options);
    return finish_standard_output("plovika", status);
  } catch (const std::exception& e) {
    // The host is gone by now (window closed, files flushed); say what happened and end.
    std::fprintf(stderr, "plovika: stopped by an internal error: %s\n", e.what());
    return kExitInternalError;
  }
}

}  // namespace plovika::host
