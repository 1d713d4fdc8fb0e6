// Closed standard descriptors, and the first write error of standard output.
#include "host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/program_run.h"
#include "host/stop_signals.h"

namespace plovika::host {

namespace {

std::string output_error;  // why the first failed write to standard output failed

}  // namespace

void fill_closed_standard_descriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // It takes the lowest free number, this one: the ones below it are open by now.
    open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  }
}

void write_standard_output(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  note_standard_output();
}

void note_standard_output() {
  if (std::ferror(stdout) && output_error.empty()) output_error = std::strerror(errno);
}

int finish_standard_output(const char* program, int status) {
  errno = 0;
  if (std::fflush(stdout) != 0) note_standard_output();
  // A reader that went away ended the run; the shell's status for SIGPIPE says so.
  if (output_error.empty() || stop_signal() == SIGPIPE) return status;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, output_error.c_str());
  return stop_signal() != 0 ? status : kExitHostFailed;
}

bool takes_escapes(int fd) {
  const char* term = std::getenv("TERM");
  return isatty(fd) == 1 && !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace plovika::host
