// A virtual X server (Xvfb) for a test that opens a window, started safely on a loaded
// machine: the test waits for the server's own word that it is up, with a time limit.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace plovika::test_support {

// Xvfb on a display number it picks itself; gone with the object.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      if (!freopen("/dev/null", "w", stderr)) _exit(99);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "1024x768x24", static_cast<char*>(nullptr));
      _exit(98);
    }
    close(fds[1]);
    // The server writes its number and the newline in two writes, once it is up. Closing the
    // pipe between them kills it with SIGPIPE, so the whole line is read before the close.
    std::string line;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    size_t end = line.find('\n');
    if (end != std::string::npos && end > 0) name_ = ":" + line.substr(0, end);
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // empty when there is no server

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace plovika::test_support
