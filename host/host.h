// What both hosts share: the console goes to the terminal, the machine's cards are mixed into
// one sound, and a host is started before the program runs and finished after it ended,
// whichever way it ended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/progress_line.h"
#include "platform/host_sink.h"

namespace plovika {
class Machine;
}

namespace plovika::host {

// The cards fitted in `m`, as the sources its sound comes from.
std::vector<AudioSource> fitted_cards(Machine& m);

class Host : public HostSink {
 public:
  // The program's console output, as UTF-8, to standard output.
  void console(std::string_view utf8) override;
  // Called once after the program ended or was stopped; writes what is still held. Returns
  // false with a message in `error` when output could not be written.
  virtual bool finish(std::string& error) {
    (void)error;
    return true;
  }
  // Takes the progress line off the terminal before a message of the run's own.
  void clear_progress() { progress_.clear(); }

 protected:
  // Stops the machine (as closing the window does) once a stop signal came.
  static void stop_if_signalled();

  ProgressLine progress_;  // a long recording's, on a terminal
};

}  // namespace plovika::host
