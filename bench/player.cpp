// plovika-play --wav against two module players, xmp and openmpt123, rendering the same
// modules to WAV without interpolation, one tool after the other in one run: plovika-play on
// the Sound Blaster Pro at 22,000 Hz (which the card plays as 22,727 Hz stereo), xmp at
// 22,050 Hz mono, openmpt123 at 22,050 Hz mono. Each iteration renders the whole set; each
// tool reports wall time, the CPU time of the renders (user and system), instructions where
// the processor counts them for us, and at the end the ratios of CPU time and instructions
// against xmp.
//
// The set is the one bench/module_set.h finds. The ratios include the peak resident memory
// of the largest render of each tool.
//
// Each tool is measured twice: first writing over the file the render before it left, as a
// user renders again (the system then drops the old file, and a tool that writes a temporary
// file and renames it over the old one, as plovika-play does, has the new file's data written
// out at the rename); then, under names ending in "new file", with the old file removed before
// each render, outside the timing. The second pair of ratios leaves that cost out. Last, like
// for like: plovika-play on the first Sound Blaster (22,222 Hz mono) against xmp's mono, and
// the Pro's stereo against xmp writing stereo, so each pair writes the same number of bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/module_set.h"
#include "bench/render_commands.h"

namespace {

namespace fs = std::filesystem;
using plovika::bench::build_dir;
using plovika::bench::Cost;
using plovika::bench::register_peers;

constexpr const char* kRate = "22050";

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string tmp = plovika::bench::make_scratch_dir();
  const std::string play = plovika::bench::play_program();
  const std::string out = tmp + "/out.wav";
  const std::vector<std::string> modules = plovika::bench::module_set(play, out);
  if (modules.empty()) {
    std::fprintf(stderr, "bench_player: no module found (set PLOVIKA_BENCH_MODULE)\n");
    return 1;
  }
  std::fprintf(stderr, "bench_player: %zu modules\n", modules.size());
  std::vector<std::vector<std::string>> ours, xmp, openmpt, ours_mono, xmp_stereo;
  for (const std::string& m : modules) {
    ours.push_back(plovika::bench::play_command(play, m, out));
    xmp.push_back(plovika::bench::xmp_command(m, out));
    ours_mono.push_back(plovika::bench::play_command(play, m, out, "sb"));
    xmp_stereo.push_back({"xmp", "-q", "--nocmd", "-i", "nearest", "-f", kRate, "-o", out, m});
    openmpt.push_back({"openmpt123", "-q", "--batch", "--samplerate", kRate, "--channels", "1",
                       "--filter", "1", "--no-float", "--force", "-o", out, m});
  }
  std::map<std::string, Cost> costs;  // one iteration's, for the ratios at the end
  register_peers({{"plovika-play", ours}, {"xmp", xmp}, {"openmpt123", openmpt}}, out, &costs);
  std::map<std::string, Cost> fresh_costs;  // the same, each render into a new file
  register_peers(
      {{"plovika-play, new file", ours}, {"xmp, new file", xmp}, {"openmpt123, new file", openmpt}},
      out, &fresh_costs, {out});
  // Like for like: the Pro writes stereo, twice the bytes of xmp's mono above; here each
  // tool writes the other's channel count.
  std::map<std::string, Cost> mono_costs, stereo_costs;
  register_peers({{"plovika-play --card sb", ours_mono}, {"xmp, mono", xmp}}, out, &mono_costs);
  register_peers({{"plovika-play, stereo", ours}, {"xmp, stereo", xmp_stereo}}, out, &stereo_costs);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  plovika::bench::print_ratios(costs, "xmp");
  plovika::bench::print_ratios(fresh_costs, "xmp, new file");
  plovika::bench::print_ratios(mono_costs, "xmp, mono");
  plovika::bench::print_ratios(stereo_costs, "xmp, stereo");
  return 0;
}
