// Peak resident memory, as the kernel counts it for each child process, every figure with a
// ratio against its peer measured before it in the same run:
// - plovika-play rendering the module set of bench/module_set.h to WAV, against xmp rendering
//   the same (the largest peak of the set for each; x_xmp);
// - the headless intro writing its WAV: the whole intro (space at 3 s, Esc at 85 s: about
//   90 s), then 10 minutes and an hour of the intro left running (Esc at the end), each
//   against the whole intro (x_intro: 1 is a flat line), and the whole intro against xmp.
// The hour takes some seconds and writes about 600 MB of WAV (each run overwrites the last
// one's, and the folder goes at the end).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
using plovika::bench::spawn;

using Commands = std::vector<std::vector<std::string>>;

std::map<std::string, double> peaks;  // KiB, by benchmark name, for the ratios

// Runs every command in each iteration; reports the largest peak and its ratio to `peer`'s.
void peak_of(benchmark::State& state, const std::string& name, const Commands& commands,
             const std::string& peer, const std::string& ratio_name) {
  Cost cost;
  for (auto _ : state) {
    for (const std::vector<std::string>& command : commands) {
      if (!spawn(command, &cost)) {
        state.SkipWithError(("failed: " + command[0] + " " + command.back()).c_str());
        return;
      }
    }
  }
  peaks[name] = cost.peak_kib;
  state.counters["peak_rss_kib"] = cost.peak_kib;
  state.counters["own_peak_kib"] = plovika::bench::own_peak_kib();
  auto p = peaks.find(peer);
  if (!peer.empty() && p != peaks.end() && p->second > 0) {
    state.counters[ratio_name] = cost.peak_kib / p->second;
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string tmp = plovika::bench::make_scratch_dir();
  const std::string play = plovika::bench::play_program();
  const std::string wav = tmp + "/out.wav";
  const std::vector<std::string> modules = plovika::bench::module_set(play, wav);
  Commands ours, xmp;
  for (const std::string& m : modules) {
    ours.push_back(plovika::bench::play_command(play, m, wav));
    xmp.push_back(plovika::bench::xmp_command(m, wav));
  }
  struct Figure {
    std::string name;
    Commands commands;
    std::string peer, ratio;
  };
  const std::vector<Figure> figures = {
      {"xmp", xmp, "", ""},
      {"plovika-play", ours, "xmp", "x_xmp"},
      {"intro", {plovika::bench::intro_command(tmp, 90)}, "xmp", "x_xmp"},
      {"intro 10 min", {plovika::bench::intro_command(tmp, 600)}, "intro", "x_intro"},
      {"intro 60 min", {plovika::bench::intro_command(tmp, 3600)}, "intro", "x_intro"},
  };
  for (const Figure& f : figures) {
    if (f.commands.empty()) continue;  // no modules: only the intro
    benchmark::RegisterBenchmark(
        f.name.c_str(),
        [f](benchmark::State& state) { peak_of(state, f.name, f.commands, f.peer, f.ratio); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tmp);
  return 0;
}
