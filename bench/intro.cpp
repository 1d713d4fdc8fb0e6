// The whole intro headless as `./run` plays it (its key script, 90.5 s of virtual time), one
// run after the other in one session: with the default cards (the music on the GF1), on the
// Sound Blaster Pro alone, and recording its video to MP4 with the default cards. Each reports
// the wall time, the CPU time of the program and its children (ffmpeg's included), and how many
// times faster than real time it went: a DOS machine, or an emulator of one, plays it at 1x.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/render_commands.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::vector<std::string> settings;  // environment variables, NAME=VALUE
  int runs;                           // a median needs a few; the recording takes seconds
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string tmp = plovika::bench::make_scratch_dir();
  const std::string wav = tmp + "/audio.wav";  // the length of the run: the card's clock
  const std::vector<Case> cases = {
      {"intro GF1 (default cards)", {}, 9},
      {"intro Sound Blaster Pro", {"PLOVIKA_CARD=sbpro"}, 9},
      {"intro recording MP4", {"PLOVIKA_VIDEO=" + tmp + "/intro.mp4"}, 3},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(
        c.name, plovika::bench::render_costed,
        std::vector<std::vector<std::string>>{plovika::bench::intro_command(tmp, 90, c.settings)},
        wav, nullptr)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(c.runs);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  return 0;
}
