// Module players run as commands by the benchmarks: spawned without a shell, timed over their
// renders to WAV, and the length of what they rendered read back from the file.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace plovika::bench {

// The build folder: the benchmark programs live in its bench/.
inline std::filesystem::path build_dir() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
}

// The plovika-play of this build.
inline std::string play_program() {
  return (build_dir() / "app" / "plovika-play" / "plovika-play").string();
}

// A scratch folder of this run's own, made here; the caller removes it at the end.
inline std::string make_scratch_dir() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("plovika-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// What commands cost: CPU time (user and system), instructions, and the largest peak of
// resident memory among them.
struct Cost {
  double cpu_s = 0;
  double instructions = 0;  // 0 where the processor does not count them for us
  double peak_kib = 0;
};

// Counts the instructions of this process's children from now on; -1 where not available.
inline int open_instruction_counter() {
  perf_event_attr a{};
  a.size = sizeof a;
  a.type = PERF_TYPE_HARDWARE;
  a.config = PERF_COUNT_HW_INSTRUCTIONS;
  a.inherit = 1;
  a.exclude_kernel = 1;
  return static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
}

// This process's own peak resident size. A child's peak as the kernel reports it is never
// below what its parent had reached when it started it, so this is the floor of the figures.
inline double own_peak_kib() {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  return static_cast<double>(self.ru_maxrss);
}

inline double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The headless intro for `seconds` of virtual time, writing its files into `out`: space to
// start, Esc five seconds before the end (85 s of 90: `./run`'s key script). `settings` are
// more of its environment variables, NAME=VALUE.
inline std::vector<std::string> intro_command(const std::string& out, int seconds,
                                              const std::vector<std::string>& settings = {}) {
  const std::string keys = "PLOVIKA_KEYS=3:space " + std::to_string(seconds - 5) + ":esc";
  // From its own folder: the program opens itself there for its data, as under DOS.
  std::vector<std::string> command = {"env",
                                      "-C",
                                      build_dir().string(),
                                      "PLOVIKA_HOST=headless",
                                      keys,
                                      "PLOVIKA_TIMEOUT=" + std::to_string(seconds + 60),
                                      "PLOVIKA_OUT=" + out};
  command.insert(command.end(), settings.begin(), settings.end());
  command.push_back("./PLOVIKA.EXE");
  return command;
}

// Runs the command without a shell, its output to /dev/null, adding what it cost to `cost`
// when given; true when it exited with 0.
inline bool spawn(const std::vector<std::string>& args, Cost* cost = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int counter = cost ? open_instruction_counter() : -1;
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (rc == 0) wait4(pid, &status, 0, &usage);
  if (counter >= 0) {
    uint64_t n = 0;
    if (read(counter, &n, sizeof n) == sizeof n) cost->instructions += static_cast<double>(n);
    close(counter);
  }
  if (rc != 0) return false;
  if (cost) {
    cost->cpu_s += seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    cost->peak_kib = std::max(cost->peak_kib, static_cast<double>(usage.ru_maxrss));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds of audio in a WAV file: the size of its data chunk over the byte rate of its format.
// Only the chunk headers are read: a whole file in memory would raise this process's peak
// resident size, which the kernel hands on to every child it starts afterwards.
inline double wav_seconds(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  auto u32 = [](const unsigned char* b) {
    return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  };
  double byte_rate = 0;
  unsigned char chunk[8], format[16];
  for (std::streamoff at = 12; f.seekg(at) && f.read(reinterpret_cast<char*>(chunk), 8);) {
    const uint32_t size = u32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && f.read(reinterpret_cast<char*>(format), 16)) {
      byte_rate = u32(format + 8);
    }
    if (std::memcmp(chunk, "data", 4) == 0) return byte_rate > 0 ? size / byte_rate : 0;
    at += 8 + size + (size & 1);
  }
  return 0;
}

// Each iteration runs every command in turn, each rendering into `wav`; reports the seconds of
// music one iteration rendered, how many times faster than real time it went, and the CPU
// time and instructions of one iteration, which it also leaves in `per_iteration` if given
// (for ratios measured in the same run). The files named in `stale` are removed before each
// command, outside the timing: a command then writes new files, where otherwise the system
// drops each old file, its pages and blocks, when the new one takes its name.
inline void render_costed(benchmark::State& state, std::vector<std::vector<std::string>> commands,
                          std::string wav, Cost* per_iteration, std::vector<std::string> stale) {
  double seconds = 0;
  Cost cost;
  for (auto _ : state) {
    seconds = 0;
    for (const std::vector<std::string>& command : commands) {
      state.PauseTiming();
      for (const std::string& path : stale) std::remove(path.c_str());
      state.ResumeTiming();
      if (!spawn(command, &cost)) {
        state.SkipWithError(("failed: " + command[0] + " " + command.back()).c_str());
        return;
      }
      state.PauseTiming();
      seconds += wav_seconds(wav);
      state.ResumeTiming();
    }
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["song_s"] = seconds;
  state.counters["x_realtime"] = benchmark::Counter(seconds * n, benchmark::Counter::kIsRate);
  state.counters["cpu_s"] = cost.cpu_s / n;
  if (cost.instructions > 0) state.counters["instructions"] = cost.instructions / n;
  state.counters["peak_rss_kib"] = cost.peak_kib;
  state.counters["own_peak_kib"] = own_peak_kib();
  if (per_iteration) *per_iteration = {cost.cpu_s / n, cost.instructions / n, cost.peak_kib};
  std::remove(wav.c_str());
}

// A player compared: its name in the report and its command for each module.
struct Peer {
  const char* name;
  const std::vector<std::vector<std::string>>& commands;
};

// Registers a benchmark per peer, in order, each rendering its commands into `wav` three times
// in wall time; with `costs`, each one's cost per iteration is left there under its name. The
// files in `stale` are removed before each render (see render_costed).
inline void register_peers(const std::vector<Peer>& peers, const std::string& wav,
                           std::map<std::string, Cost>* costs = nullptr,
                           const std::vector<std::string>& stale = {}) {
  for (const Peer& p : peers) {
    benchmark::RegisterBenchmark(p.name, render_costed, p.commands, wav,
                                 costs ? &(*costs)[p.name] : nullptr, stale)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
}

// The ratios of each command's costs against those of `base_name`, from the figures of one run.
inline void print_ratios(const std::map<std::string, Cost>& costs, const std::string& base_name) {
  const auto found = costs.find(base_name);
  if (found == costs.end()) return;
  const Cost base = found->second;
  const char* b = base_name.c_str();
  for (const auto& [name, c] : costs) {
    std::printf("%-24s cpu %.3f s  x %s %.2f", name.c_str(), c.cpu_s, b,
                base.cpu_s > 0 ? c.cpu_s / base.cpu_s : 0.0);
    std::printf("  peak %.0f KiB  x %s %.2f", c.peak_kib, b,
                base.peak_kib > 0 ? c.peak_kib / base.peak_kib : 0.0);
    if (c.instructions > 0 && base.instructions > 0) {
      std::printf("  instructions %.3g  x %s %.2f", c.instructions, b,
                  c.instructions / base.instructions);
    }
    std::printf("\n");
  }
}

}  // namespace plovika::bench
