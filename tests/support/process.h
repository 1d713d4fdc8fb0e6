// Runs a program of the build as its own process, as a user would: arguments, environment and
// working folder given, standard output and error collected, exit status returned; with its
// standard output on a file, or on a terminal of its own, or in the background while the test
// does something to it, or typed at on a terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plovika::test_support {

struct Outcome {
  int status = -1;  // the exit status, -1 when the process did not exit normally
  std::string out, err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Command {
  std::string program;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // the whole environment (PATH has a default)
  std::string cwd;
};

// In the child: goes to the command's folder and becomes the command; never returns.
[[noreturn]] inline void exec_command(const Command& c) {
  std::vector<std::string> env_strings;
  if (!c.env.count("PATH")) env_strings.push_back("PATH=/usr/bin:/bin");
  for (const auto& [k, v] : c.env) env_strings.push_back(k + "=" + v);
  std::vector<std::string> arg_strings = {c.program};
  arg_strings.insert(arg_strings.end(), c.args.begin(), c.args.end());
  std::vector<char*> envp, argv;
  for (auto& s : env_strings) envp.push_back(s.data());
  for (auto& s : arg_strings) argv.push_back(s.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);
  if (chdir(c.cwd.c_str()) != 0) _exit(99);
  execve(c.program.c_str(), argv.data(), envp.data());
  _exit(98);
}

inline int exit_status(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// A process started and not yet waited for.
struct Started {
  pid_t pid = -1;
  std::string out_path, err_path;
};

// `scratch` is a folder for the captured output. `in_child`, when given, runs in the child just
// before the program starts, to hand it closed or other descriptors, or signals ignored.
inline Started start_process(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env, const std::string& cwd,
                             const std::string& scratch,
                             const std::function<void()>& in_child = {}) {
  Started started{-1, scratch + "/stdout", scratch + "/stderr"};
  const Command command{program, args, env, cwd};
  started.pid = fork();
  if (started.pid == 0) {
    if (!freopen(started.out_path.c_str(), "w", stdout) ||
        !freopen(started.err_path.c_str(), "w", stderr) || !freopen("/dev/null", "r", stdin)) {
      _exit(99);
    }
    if (in_child) in_child();
    exec_command(command);
  }
  return started;
}

// Waits for the process to end; one still running after `limit` is killed (status -1).
inline Outcome finish_process(const Started& started,
                              std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  Outcome o;
  int status = 0;
  if (limit) {
    const auto give_up = std::chrono::steady_clock::now() + *limit;
    while (waitpid(started.pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) kill(started.pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else {
    waitpid(started.pid, &status, 0);
  }
  o.status = exit_status(status);
  o.out = slurp(started.out_path);
  o.err = slurp(started.err_path);
  return o;
}

// Whether the child has ended, leaving it to be waited for (so that its status is still there
// for finish_process).
inline bool has_ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Waits (a minute at most) until `ready`; false if the process ended first.
inline bool wait_until(const Started& started, const std::function<bool()>& ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (has_ended(started.pid)) return false;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Whether the process has its own handler for `signal` (the SigCgt mask in /proc): a signal
// sent before that would end it the default way, as a signal sent to any program that has not
// yet started would. (Right after the fork it shows this process's handlers, which catch none
// of the stop signals.)
inline bool catches_signal(pid_t pid, int signal) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
  }
  return false;
}

// The signals that stop a run, and the exit status a shell then reports.
struct StopSignalCase {
  int number;
  int status;
};
inline constexpr StopSignalCase kStopSignals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

// For a child: `signal` ignored, as nohup or a shell's background job hands it on.
inline std::function<void()> ignoring(int signal) {
  return [signal] { ::signal(signal, SIG_IGN); };
}

// In a child: standard output on a device that is always full.
inline void output_on_full_device() { dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO); }

// In a child: standard output on a pipe whose reader went away.
inline void output_without_reader() {
  int ends[2];
  if (pipe(ends) != 0) _exit(99);
  dup2(ends[1], STDOUT_FILENO);
  close(ends[0]);
  close(ends[1]);
}

// Standard descriptors handed to a program some other way than a shell usually does: closed,
// or standard output on a device that is always full.
struct StandardStreams {
  const char* name;
  std::vector<int> closed;
  bool full_output;
  const char* output_error;  // why a write to standard output then fails, or null

  bool error_open() const {
    return std::find(closed.begin(), closed.end(), STDERR_FILENO) == closed.end();
  }
  // Done in the child, after its descriptors were set up as usual.
  std::function<void()> in_child() const {
    return [this] {
      if (full_output) output_on_full_device();
      for (int fd : closed) close(fd);
    };
  }
};
inline const StandardStreams kStandardStreams[] = {
    {"standard input closed", {STDIN_FILENO}, false, nullptr},
    {"standard output closed", {STDOUT_FILENO}, false, "Bad file descriptor"},
    {"standard error closed", {STDERR_FILENO}, false, nullptr},
    {"all three closed",
     {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
     false,
     "Bad file descriptor"},
    {"standard output full", {}, true, "No space left on device"},
};

inline Outcome run_process(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::string& cwd,
                           const std::string& scratch, const std::function<void()>& in_child = {}) {
  return finish_process(start_process(program, args, env, cwd, scratch, in_child));
}

// Forks a child on a terminal of its own whose output goes out as written (without the
// terminal's CR); with `line_mode` it also echoes and reads whole lines, as a shell leaves it.
// `columns` wide (0: the terminal does not say). Returns as fork does; `terminal` is this side
// of it.
inline pid_t fork_on_terminal(int& terminal, bool line_mode, unsigned short columns = 0) {
  winsize size{};
  size.ws_col = columns;
  size.ws_row = columns ? 24 : 0;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    termios t{};
    tcgetattr(STDOUT_FILENO, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (line_mode) t.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(STDOUT_FILENO, TCSANOW, &t);
  }
  return pid;
}

// Runs the command with its standard input and output on a terminal of its own (lines go out
// as written, without the terminal's CR), its standard error to a file in `scratch`.
inline Outcome run_on_terminal(const Command& c, const std::string& scratch) {
  const std::string err_path = scratch + "/stderr";
  int terminal = -1;
  pid_t pid = fork_on_terminal(terminal, false);
  if (pid == 0) {
    if (!freopen(err_path.c_str(), "w", stderr)) _exit(99);
    exec_command(c);
  }
  Outcome o;
  if (pid < 0) return o;
  char buf[4096];
  for (ssize_t n; (n = read(terminal, buf, sizeof buf)) > 0;) o.out.append(buf, n);
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  o.status = exit_status(status);
  o.err = slurp(err_path);
  return o;
}

// A key (or several bytes) typed on the terminal once it has shown `after`, looked for after
// where the step before found its own; an empty `after` types at once.
struct TypedKey {
  std::string after;
  std::string keys;
  // Done right after the keys: to the child, or to this side of its terminal.
  std::function<void(pid_t child, int terminal)> then = {};
};

// Whether the terminal echoes and reads whole lines, as a shell leaves it.
inline bool in_line_mode(int terminal) {
  termios t{};
  return tcgetattr(terminal, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

// A `then` that makes the terminal `columns` wide, as a user's resize does.
inline std::function<void(pid_t, int)> resize_to(unsigned short columns) {
  return [columns](pid_t, int terminal) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    ioctl(terminal, TIOCSWINSZ, &size);
  };
}

struct TerminalOutcome : Outcome {
  bool all_typed = false;        // every step's `after` was shown, so all its keys were typed
  bool line_mode_after = false;  // the terminal echoed and read whole lines again at the end
};

// Runs the command with standard input, output and error on a terminal of its own in the
// terminal's usual line mode, `columns` wide, types the keys as the terminal shows what they
// wait for, and collects what it showed. One still running after `limit` is killed (status -1).
inline TerminalOutcome type_on_terminal(const Command& c, const std::vector<TypedKey>& steps,
                                        std::chrono::milliseconds limit,
                                        unsigned short columns = 0) {
  TerminalOutcome o;
  int terminal = -1;
  pid_t pid = fork_on_terminal(terminal, true, columns);
  if (pid == 0) exec_command(c);
  if (pid < 0) return o;
  const auto give_up = std::chrono::steady_clock::now() + limit;
  size_t step = 0, searched = 0;
  int status = 0;
  bool exited = false;
  while (!exited) {
    while (step < steps.size()) {
      const size_t at = o.out.find(steps[step].after, searched);
      if (at == std::string::npos) break;
      searched = at + steps[step].after.size();
      if (write(terminal, steps[step].keys.data(), steps[step].keys.size()) < 0) break;
      if (steps[step].then) steps[step].then(pid, terminal);
      ++step;
    }
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 5) > 0) {
      char buf[4096];
      const ssize_t n = read(terminal, buf, sizeof buf);
      if (n > 0) o.out.append(buf, static_cast<size_t>(n));
    }
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (!exited && std::chrono::steady_clock::now() > give_up) kill(pid, SIGKILL);
  }
  char buf[4096];
  for (ssize_t n; (n = read(terminal, buf, sizeof buf)) > 0;) o.out.append(buf, n);
  o.line_mode_after = in_line_mode(terminal);
  close(terminal);
  o.status = exit_status(status);
  o.all_typed = step == steps.size();
  return o;
}

}  // namespace plovika::test_support
