// Module players run as commands by the benchmarks: spawned without a shell, timed over their
// renders to WAV, and the length of what they rendered read back from the file.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace plovika::bench {

// The build folder: the benchmark programs live in its bench/.
inline std::filesystem::path build_dir() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
}

// Runs the command without a shell, its output to /dev/null; true when it exited with 0.
inline bool spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds of audio in a WAV file: the size of its data chunk over the byte rate of its format.
inline double wav_seconds(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                 static_cast<uint32_t>(b[at + 3]) << 24);
  };
  double byte_rate = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = u32(at + 4);
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && at + 20 <= b.size()) byte_rate = u32(at + 16);
    if (std::memcmp(&b[at], "data", 4) == 0) return byte_rate > 0 ? size / byte_rate : 0;
    at += 8 + size + (size & 1);
  }
  return 0;
}

// Each iteration runs every command in turn, each rendering into `wav`; reports the seconds of
// music one iteration rendered and how many times faster than real time it went.
inline void render(benchmark::State& state, std::vector<std::vector<std::string>> commands,
                   std::string wav) {
  double seconds = 0;
  for (auto _ : state) {
    seconds = 0;
    for (const std::vector<std::string>& command : commands) {
      if (!spawn(command)) {
        state.SkipWithError(("failed: " + command[0] + " " + command.back()).c_str());
        return;
      }
      state.PauseTiming();
      seconds += wav_seconds(wav);
      state.ResumeTiming();
    }
  }
  state.counters["song_s"] = seconds;
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  std::remove(wav.c_str());
}

}  // namespace plovika::bench
