// Runs a program of the build as its own process, as a user would: arguments, environment and
// working folder given, standard output and error collected, exit status returned.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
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

// `scratch` is a folder for the captured output.
inline Outcome run_process(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::string& cwd,
                           const std::string& scratch) {
  std::string out_path = scratch + "/stdout", err_path = scratch + "/stderr";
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
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(out_path.c_str(), "w", stdout) || !freopen(err_path.c_str(), "w", stderr) ||
        !freopen("/dev/null", "r", stdin) || chdir(cwd.c_str()) != 0) {
      _exit(99);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(98);
  }
  Outcome o;
  int status = 0;
  waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = slurp(out_path);
  o.err = slurp(err_path);
  return o;
}

}  // namespace plovika::test_support
