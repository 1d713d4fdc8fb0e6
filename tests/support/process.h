// Runs a program of the build as its own process, as a user would: arguments, environment and
// working folder given, standard output and error collected, exit status returned.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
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

// A process started and not yet waited for.
struct Started {
  pid_t pid = -1;
  std::string out_path, err_path;
};

// `scratch` is a folder for the captured output.
inline Started start_process(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env,
                             const std::string& cwd, const std::string& scratch) {
  Started started{-1, scratch + "/stdout", scratch + "/stderr"};
  std::vector<std::string> env_strings;
  if (!env.count("PATH")) env_strings.push_back("PATH=/usr/bin:/bin");
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<std::string> arg_strings = {program};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> envp, argv;
  for (auto& s : env_strings) envp.push_back(s.data());
  for (auto& s : arg_strings) argv.push_back(s.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);
  started.pid = fork();
  if (started.pid == 0) {
    if (!freopen(started.out_path.c_str(), "w", stdout) ||
        !freopen(started.err_path.c_str(), "w", stderr) || !freopen("/dev/null", "r", stdin) ||
        chdir(cwd.c_str()) != 0) {
      _exit(99);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(98);
  }
  return started;
}

// Waits for the process to end.
inline Outcome finish_process(const Started& started) {
  Outcome o;
  int status = 0;
  waitpid(started.pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = slurp(started.out_path);
  o.err = slurp(started.err_path);
  return o;
}

// Waits (a minute at most) until `ready`; false if the process ended first.
inline bool wait_until(const Started& started, const std::function<bool()>& ready) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (waitpid(started.pid, nullptr, WNOHANG) != 0) return false;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The signals that stop a run, and the exit status a shell then reports.
struct StopSignalCase {
  int number;
  int status;
};
inline constexpr StopSignalCase kStopSignals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

inline Outcome run_process(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::string& cwd,
                           const std::string& scratch) {
  return finish_process(start_process(program, args, env, cwd, scratch));
}

}  // namespace plovika::test_support
