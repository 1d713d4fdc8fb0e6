// The whole intro headless as `./run` plays it (its key script, 90.5 s of virtual time), one
// run after the other in one session: with the default cards (the music on the GF1), on the
// Sound Blaster Pro alone, and recording its video to MP4 with the default cards. Each reports
// the wall time, the CPU time of the program and its children (ffmpeg's included), and how many
// times faster than real time it went: a DOS machine, or an emulator of one, plays it at 1x.
// Each run writes into an empty folder, and the headless ones once more over the files of the
// run before, as a second `./run` does: the system then drops the old file (16 MB of WAV) as
// the new one takes its name, some milliseconds of the run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/render_commands.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string name;
  std::vector<std::string> settings;  // environment variables, NAME=VALUE
  int runs;                           // a median needs a few; the recording takes seconds
  bool fresh;  // into an empty folder; else over the last run's files, as a second `./run`
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string tmp = plovika::bench::make_scratch_dir();
  const std::string wav = tmp + "/audio.wav";  // the length of the run: the card's clock
  const std::string video = tmp + "/intro.mp4";
  const std::vector<Case> cases = {
      {"intro GF1 (default cards)", {}, 9, true},
      {"intro GF1, over the last run's files", {}, 9, false},
      {"intro Sound Blaster Pro", {"PLOVIKA_CARD=sbpro"}, 9, true},
      {"intro Sound Blaster Pro, over the last run's files", {"PLOVIKA_CARD=sbpro"}, 9, false},
      {"intro recording MP4", {"PLOVIKA_VIDEO=" + video}, 3, true},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(
        c.name.c_str(), plovika::bench::render_costed,
        std::vector<std::vector<std::string>>{plovika::bench::intro_command(tmp, 90, c.settings)},
        wav, nullptr, c.fresh ? std::vector<std::string>{wav, video} : std::vector<std::string>{})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(c.runs);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  return 0;
}
