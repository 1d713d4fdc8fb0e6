// plovika-play --wav against two module players, xmp and openmpt123, rendering the same
// modules to WAV without interpolation, one tool after the other in one run: plovika-play on
// the Sound Blaster Pro at 22,000 Hz (22,727 Hz stereo), xmp at 22,050 Hz mono, openmpt123 at
// 22,050 Hz mono. Each iteration renders the whole set; each reports wall time, the CPU time
// of the renders (user and system), instructions where the processor counts them for us, and
// at the end the ratios of CPU time and instructions against xmp.
//
// The set is $PLOVIKA_BENCH_MODULE (one file), else the project's own song in the build tree
// and the modules installed for the tests (/usr/share/games/tecnoballz/musics), else the
// largest 4-channel module found under /usr/share. Modules plovika-play refuses are left out
// for every tool.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/module_layout.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kRate = "22050";
constexpr const char* kModuleDir = "/usr/share/games/tecnoballz/musics";

fs::path build_dir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

bool is_four_channel_module(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  char tag[plovika::formats::kTagBytes] = {};
  f.seekg(plovika::formats::kTagOffset);
  f.read(tag, sizeof tag);
  return f && std::memcmp(tag, plovika::formats::kFourChannelTag, sizeof tag) == 0;
}

std::string find_module() {
  if (const char* env = std::getenv("PLOVIKA_BENCH_MODULE")) return env;
  fs::path own = build_dir() / "assets" / "plovika.mod";
  if (fs::exists(own)) return own.string();
  fs::path best;
  uintmax_t best_size = 0;
  std::error_code ec;
  auto options = fs::directory_options::skip_permission_denied;
  for (auto it = fs::recursive_directory_iterator("/usr/share", options, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (p.extension() != ".mod" || !it->is_regular_file(ec)) continue;
    if (it->file_size(ec) > best_size && is_four_channel_module(p)) {
      best = p;
      best_size = it->file_size(ec);
    }
  }
  return best.string();
}

// What one tool cost over the set.
struct Cost {
  double cpu_s = 0;
  double instructions = 0;  // 0 where the processor does not count them for us
};

// Counts the instructions of this process's children from now on; -1 where not available.
int open_instruction_counter() {
  perf_event_attr a{};
  a.size = sizeof a;
  a.type = PERF_TYPE_HARDWARE;
  a.config = PERF_COUNT_HW_INSTRUCTIONS;
  a.inherit = 1;
  a.exclude_kernel = 1;
  return static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
}

// Runs the command without a shell, its output to /dev/null, adding its CPU time to `cost`;
// true when it exited with 0.
bool spawn(const std::vector<std::string>& args, Cost& cost) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int counter = open_instruction_counter();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (rc == 0) wait4(pid, &status, 0, &usage);
  if (counter >= 0) {
    uint64_t n = 0;
    if (read(counter, &n, sizeof n) == sizeof n) cost.instructions += static_cast<double>(n);
    close(counter);
  }
  if (rc != 0) return false;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  cost.cpu_s += seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds of audio in a WAV file: the size of its data chunk over the byte rate of its format.
double wav_seconds(const std::string& path) {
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

using Command = std::vector<std::string> (*)(const std::string& module, const std::string& out);

std::map<std::string, Cost> costs;  // per tool and iteration, for the ratios at the end

void render(benchmark::State& state, std::string name, Command command,
            std::vector<std::string> modules, std::string wav) {
  double seconds = 0;
  Cost cost;
  for (auto _ : state) {
    for (const std::string& module : modules) {
      if (!spawn(command(module, wav), cost)) {
        state.SkipWithError(("failed: " + name + " " + module).c_str());
        return;
      }
      state.PauseTiming();
      seconds += wav_seconds(wav);
      state.ResumeTiming();
    }
  }
  const auto n = static_cast<double>(state.iterations());
  costs[name] = {cost.cpu_s / n, cost.instructions / n};
  state.counters["song_s"] = seconds / n;
  state.counters["cpu_s"] = cost.cpu_s / n;
  if (cost.instructions > 0) state.counters["instructions"] = cost.instructions / n;
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  std::remove(wav.c_str());
}

// The set: the named module, or the project's song and the test modules, that plovika-play
// takes (it refuses what is not a 4- or 8-channel module).
std::vector<std::string> set_modules(const std::string& play, const std::string& wav) {
  if (const char* env = std::getenv("PLOVIKA_BENCH_MODULE")) return {env};
  std::vector<std::string> found;
  fs::path own = build_dir() / "assets" / "plovika.mod";
  if (fs::exists(own)) found.push_back(own.string());
  std::error_code ec;
  std::vector<std::string> installed;
  for (const auto& entry : fs::directory_iterator(kModuleDir, ec)) {
    if (entry.path().extension() == ".mod") installed.push_back(entry.path().string());
  }
  std::sort(installed.begin(), installed.end());
  found.insert(found.end(), installed.begin(), installed.end());
  if (found.empty()) found.push_back(find_module());
  std::vector<std::string> taken;
  for (const std::string& m : found) {
    Cost ignored;
    if (!m.empty() && spawn({play, m, "--seconds", "0.01", "--wav", wav}, ignored)) {
      taken.push_back(m);
    }
  }
  return taken;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string tmp = fs::temp_directory_path() / ("plovika-bench-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  static const std::string play = (build_dir() / "tools" / "play" / "plovika-play").string();
  const std::string out = tmp + "/out.wav";
  const std::vector<std::string> modules = set_modules(play, out);
  if (modules.empty()) {
    std::fprintf(stderr, "bench_player: no module found (set PLOVIKA_BENCH_MODULE)\n");
    return 1;
  }
  std::fprintf(stderr, "bench_player: %zu modules\n", modules.size());
  struct Peer {
    const char* name;
    Command command;
  };
  const Peer peers[] = {
      {"plovika-play",
       [](const std::string& m, const std::string& o) -> std::vector<std::string> {
         return {play, m, "--card", "sbpro", "--rate", "22000", "--wav", o};
       }},
      {"xmp",
       [](const std::string& m, const std::string& o) -> std::vector<std::string> {
         return {"xmp", "-q", "-m", "-i", "nearest", "-f", kRate, "-o", o, m};
       }},
      {"openmpt123",
       [](const std::string& m, const std::string& o) -> std::vector<std::string> {
         return {"openmpt123", "-q", "--batch", "--samplerate", kRate, "--channels", "1",
                 "--filter", "1", "--no-float", "--force", "-o", o, m};
       }},
  };
  for (const Peer& p : peers) {
    benchmark::RegisterBenchmark(p.name, render, std::string(p.name), p.command, modules, out)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  // The ratios, from the figures of this one run.
  const Cost base = costs.count("xmp") ? costs["xmp"] : Cost{};
  for (const auto& [name, c] : costs) {
    std::printf("%-14s cpu %.3f s  x xmp %.2f", name.c_str(), c.cpu_s,
                base.cpu_s > 0 ? c.cpu_s / base.cpu_s : 0.0);
    if (c.instructions > 0 && base.instructions > 0) {
      std::printf("  instructions %.3g  x xmp %.2f", c.instructions,
                  c.instructions / base.instructions);
    }
    std::printf("\n");
  }
  return 0;
}
