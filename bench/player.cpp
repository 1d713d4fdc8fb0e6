// plovika-play --wav against two module players, xmp and openmpt123, rendering the same
// modules to WAV without interpolation, one tool after the other in one run: plovika-play on
// the Sound Blaster Pro at 22,000 Hz (22,727 Hz stereo), xmp at 22,050 Hz mono, openmpt123 at
// 22,050 Hz mono. Each iteration renders the whole set; each tool reports wall time, the CPU
// time of the renders (user and system), instructions where the processor counts them for us,
// and at the end the ratios of CPU time and instructions against xmp.
//
// The set is $PLOVIKA_BENCH_MODULE (one file), else the project's own song in the build tree
// and the modules installed for the tests (/usr/share/games/tecnoballz/musics), else the
// largest 4-channel module found under /usr/share. Modules plovika-play refuses on the Sound
// Blaster are left out for every tool.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "bench/render_commands.h"
#include "formats/module_layout.h"

namespace {

namespace fs = std::filesystem;
using plovika::bench::build_dir;
using plovika::bench::Cost;
using plovika::bench::register_peers;
using plovika::bench::spawn;

constexpr const char* kRate = "22050";
constexpr const char* kModuleDir = "/usr/share/games/tecnoballz/musics";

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

// The set: the named module, or the project's song and the test modules, that plovika-play
// takes on the Sound Blaster (it refuses what is not a 4- or 8-channel module).
std::vector<std::string> find_set(const std::string& play, const std::string& wav) {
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
    if (!m.empty() && spawn({play, m, "--card", "sbpro", "--seconds", "0.01", "--wav", wav})) {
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
  const std::string play = (build_dir() / "tools" / "play" / "plovika-play").string();
  const std::string out = tmp + "/out.wav";
  const std::vector<std::string> modules = find_set(play, out);
  if (modules.empty()) {
    std::fprintf(stderr, "bench_player: no module found (set PLOVIKA_BENCH_MODULE)\n");
    return 1;
  }
  std::fprintf(stderr, "bench_player: %zu modules\n", modules.size());
  std::vector<std::vector<std::string>> ours, xmp, openmpt;
  for (const std::string& m : modules) {
    ours.push_back({play, m, "--card", "sbpro", "--rate", "22000", "--wav", out});
    xmp.push_back({"xmp", "-q", "--nocmd", "-m", "-i", "nearest", "-f", kRate, "-o", out, m});
    openmpt.push_back({"openmpt123", "-q", "--batch", "--samplerate", kRate, "--channels", "1",
                       "--filter", "1", "--no-float", "--force", "-o", out, m});
  }
  std::map<std::string, Cost> costs;  // one iteration's, for the ratios at the end
  register_peers({{"plovika-play", ours}, {"xmp", xmp}, {"openmpt123", openmpt}}, out, &costs);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  // The ratios, from the figures of this one run.
  const Cost base = costs["xmp"];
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
