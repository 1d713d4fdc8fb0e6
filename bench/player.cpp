// plovika-play --wav against two module players, xmp and openmpt123, rendering the same module
// to WAV at the same rate (22,727 Hz stereo, the Sound Blaster Pro's rate for a 22,000 Hz
// mix) without interpolation, one after the other. Each reports wall time per render and how
// many times faster than real time it rendered the song.
//
// The module is $PLOVIKA_BENCH_MODULE, else the project's own song in the build tree, else
// the largest 4-channel module found under /usr/share.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/render_commands.h"
#include "formats/module_layout.h"

namespace {

namespace fs = std::filesystem;
using plovika::bench::build_dir;
using plovika::bench::render;

constexpr const char* kRate = "22727";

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
    benchmark::RegisterBenchmark(p.name, render, std::vector<std::vector<std::string>>{p.command}, out)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(5);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  return 0;
}
