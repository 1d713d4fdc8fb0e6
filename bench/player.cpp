// plovika-play --wav against two module players, xmp and openmpt123, rendering the same module
// to WAV at the same rate (22,727 Hz stereo, the Sound Blaster Pro's rate for a 22,000 Hz
// mix) without interpolation, one after the other. Each reports wall time per render and how
// many times faster than real time it rendered the song.
//
// The module is $PLOVIKA_BENCH_MODULE, else the project's own song in the build tree, else
// the largest 4-channel module found under /usr/share.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/module_layout.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kRate = "22727";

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

// Runs the command without a shell, its output to /dev/null; true when it exited with 0.
bool spawn(const std::vector<std::string>& args) {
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

void render(benchmark::State& state, std::vector<std::string> command, std::string wav) {
  double seconds = 0;
  for (auto _ : state) {
    if (!spawn(command)) {
      state.SkipWithError(("failed: " + command[0]).c_str());
      return;
    }
    state.PauseTiming();
    seconds = wav_seconds(wav);
    state.ResumeTiming();
  }
  state.counters["song_s"] = seconds;
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  std::remove(wav.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string module = find_module();
  if (module.empty()) {
    std::fprintf(stderr, "bench_player: no module found (set PLOVIKA_BENCH_MODULE)\n");
    return 1;
  }
  std::fprintf(stderr, "bench_player: %s\n", module.c_str());
  const std::string tmp = fs::temp_directory_path() / ("plovika-bench-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  const std::string play = (build_dir() / "tools" / "play" / "plovika-play").string();
  struct Peer {
    const char* name;
    std::vector<std::string> command;
  };
  const std::string out = tmp + "/out.wav";
  Peer peers[] = {
      {"plovika-play", {play, module, "--card", "sbpro", "--rate", "22000", "--wav", out}},
      {"xmp", {"xmp", "-q", "--nocmd", "-i", "nearest", "-f", kRate, "-o", out, module}},
      {"openmpt123", {"openmpt123", "-q", "--batch", "--samplerate", kRate, "--filter", "1",
                      "--no-float", "--force", "-o", out, module}},
  };
  for (const Peer& p : peers) {
    benchmark::RegisterBenchmark(p.name, render, p.command, out)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  return 0;
}
