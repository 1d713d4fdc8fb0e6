// plovika-play --card gus --wav against xmp over a whole set of real modules, both at 44,100 Hz
// stereo with linear interpolation (the gus card interpolates every voice, and with 14 voices it
// plays at 44,100 Hz), one after the other in one run. Each reports the wall time of rendering
// the whole set and how many times faster than real time that was, and at the end the ratios
// of CPU time against xmp's.
//
// The set is every module the gus player takes in $PLOVIKA_BENCH_MODULES, else in
// the folder the tests' real modules come from.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/render_commands.h"
#include "formats/module_layout.h"

namespace {

namespace fs = std::filesystem;
using plovika::bench::build_dir;
using plovika::bench::register_peers;

bool taken_by_the_voice_card(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  char tag[plovika::formats::kTagBytes] = {};
  f.seekg(plovika::formats::kTagOffset);
  f.read(tag, sizeof tag);
  return f && plovika::formats::channels_of_tag(tag) != 0;
}

std::vector<std::string> find_modules() {
  const char* env = std::getenv("PLOVIKA_BENCH_MODULES");
  fs::path dir = env ? env : "/usr/share/games/tecnoballz/musics";
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec) && taken_by_the_voice_card(entry.path())) {
      found.push_back(entry.path().string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::vector<std::string> modules = find_modules();
  if (modules.empty()) {
    std::fprintf(stderr, "bench_gus_player: no modules found (set PLOVIKA_BENCH_MODULES)\n");
    return 1;
  }
  std::fprintf(stderr, "bench_gus_player: %zu modules\n", modules.size());
  const std::string tmp = plovika::bench::make_scratch_dir();
  const std::string play = plovika::bench::play_program();
  const std::string out = tmp + "/out.wav";
  std::vector<std::vector<std::string>> ours, xmp;
  for (const std::string& m : modules) {
    ours.push_back({play, m, "--card", "gus", "--wav", out});
    xmp.push_back({"xmp", "-q", "--nocmd", "-f", "44100", "-i", "linear", "-o", out, m});
  }
  std::map<std::string, plovika::bench::Cost> costs;  // one iteration's, for the ratios
  register_peers({{"plovika-play --card gus", ours}, {"xmp -i linear", xmp}}, out, &costs);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  plovika::bench::print_ratios(costs, "xmp -i linear");
  return 0;
}
