// What the window costs: the intro's fire on the screen in a window on a virtual X server, with
// SDL's software renderer, with OpenGL (Mesa's software rasteriser where there is no graphics
// card) and with the window host's own choice, against a DOS emulator showing a 70 Hz mode
// 13h fire of our own (fire.asm) in a 640 x 400 window on a server of the same size, all in
// one run. Each program's share of
// one core is its CPU time (user and system, all its threads, from /proc) over a stretch of
// real time after it has settled, with the X server's share beside it; ours end with the
// ratio against the emulator's.
//
// Skips what it cannot measure: everything without Xvfb, the peer without dosbox or without
// the fire program (assembled with nasm at build time). PLOVIKA_BENCH_WINDOW_SECONDS sets the
// measured stretch (20 s by default), after 8 s of settling; PLOVIKA_BENCH_WINDOW_SCREEN the
// virtual screen.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/render_commands.h"
#include "fixtures/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using plovika::bench::build_dir;
using plovika::fixtures::VirtualDisplay;

// A 960 x 720 window for the intro (three times its 320 x 240 box unit) on this screen, unless
// PLOVIKA_BENCH_WINDOW_SCREEN names another (800x600x24 gives it 640 x 480).
std::string screen() {
  const char* env = std::getenv("PLOVIKA_BENCH_WINDOW_SCREEN");
  return env && *env ? env : "1280x1024x24";
}
constexpr auto kSettle = std::chrono::seconds(8);
constexpr auto kStopLimit = std::chrono::seconds(10);

std::chrono::seconds measured_stretch() {
  const char* env = std::getenv("PLOVIKA_BENCH_WINDOW_SECONDS");
  const int s = env ? std::atoi(env) : 0;
  return std::chrono::seconds(s > 0 ? s : 20);
}

bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// User and system CPU time of a process and all its threads so far, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t name_end = line.rfind(')');  // the name may hold spaces
  if (name_end == std::string::npos) return 0;
  std::istringstream rest(line.substr(name_end + 2));
  std::string field;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) rest >> field;
  double utime = 0, stime = 0;
  rest >> utime >> stime;
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A program started in the background with its own environment, its output to `log`, in
// `dir`; stopped (TERM, then KILL after kStopLimit) and waited for with the object.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::string& dir, const std::string& log) {
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (std::string& e : env_strings) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto give_up = Clock::now() + kStopLimit;
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() > give_up) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// A program's and its X server's shares of one core while it shows its picture; when it could
// not be measured, the last line the program printed.
struct Share {
  double program = 0, server = 0;
  bool ok = false;
  std::string why;
};

std::string last_line(const fs::path& log) {
  std::ifstream f(log);
  std::string line, last;
  while (std::getline(f, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

struct Shown {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // DISPLAY is added
  std::string dir;
};

Share measure_on(const VirtualDisplay& display, const Shown& shown, const fs::path& log) {
  std::map<std::string, std::string> env = shown.env;
  // Screen 0 named outright: the emulator's SDL 1.2 cannot open display 0 written as ":0".
  env["DISPLAY"] = display.name() + ".0";
  if (const char* path = std::getenv("PATH")) env["PATH"] = path;
  if (const char* home = std::getenv("HOME")) env["HOME"] = home;
  Background program(shown.args, env, shown.dir, log.string());
  const auto ended = [&] {
    return Share{0, 0, false, "ended early on " + display.name() + ": " + last_line(log)};
  };
  std::this_thread::sleep_for(kSettle);
  if (!program.running()) return ended();
  const double cpu0 = cpu_seconds(program.pid()), server0 = cpu_seconds(display.pid());
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(measured_stretch());
  const double cpu1 = cpu_seconds(program.pid()), server1 = cpu_seconds(display.pid());
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!program.running()) return ended();
  return {(cpu1 - cpu0) / wall, (server1 - server0) / wall, true, ""};
}

// A second try on a new server when the program ended early: on a shared machine another
// server may hold the same display number in the abstract socket space, and a program that
// reaches that one instead of ours finds no screen or closes.
Share measure(const Shown& shown) {
  const fs::path log = fs::temp_directory_path() /
                       ("plovika-bench-window-" + std::to_string(getpid()) + ".log");
  Share share{0, 0, false, "Xvfb did not start"};
  for (int attempt = 0; attempt < 2 && !share.ok; ++attempt) {
    VirtualDisplay display(screen());
    if (!display.name().empty()) share = measure_on(display, shown, log);
  }
  fs::remove(log);
  return share;
}

double peer_share = 0;  // the emulator's, from this run; 0 until measured

void report(benchmark::State& state, const Share& s) {
  state.SetIterationTime(static_cast<double>(measured_stretch().count()));
  state.counters["cpu_percent"] = 100 * s.program;
  state.counters["server_percent"] = 100 * s.server;
}

// Measures `shown` once per iteration and reports it; its share of a core, or 0 (and the
// benchmark skipped) when it could not be measured.
double measure_and_report(benchmark::State& state, const Shown& shown, const std::string& who) {
  double share = 0;
  for (auto _ : state) {
    const Share s = measure(shown);
    if (!s.ok) {
      state.SkipWithError((who + ": " + s.why).c_str());
      return 0;
    }
    report(state, s);
    share = s.program;
  }
  return share;
}

void intro_window(benchmark::State& state, const std::string& renderer) {
  const fs::path build = build_dir();
  const Shown shown{{(build / "PLOVIKA.EXE").string()},
                    {{"PLOVIKA_HOST", "window"},
                     {"PLOVIKA_KEYS", "3:space"},  // past the card question to the fire
                     {"SDL_AUDIODRIVER", "dummy"},
                     {"SDL_RENDER_DRIVER", renderer}},
                    build.string()};
  const double share = measure_and_report(state, shown, "the intro");
  if (share > 0 && peer_share > 0) state.counters["x_peer"] = share / peer_share;
}

// The emulator's settings: the fire at 70 Hz in a 640 x 400 window (mode 13h doubled), the
// emulated processor fast enough for the fire's work each frame, no sound.
constexpr const char* kDosboxConfig = R"([sdl]
fullscreen=false
output=surface
[render]
frameskip=0
aspect=false
scaler=normal2x
[cpu]
core=normal
cycles=fixed 20000
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=none
[gus]
gus=false
[autoexec]
mount c .
c:
FIRE.COM
)";

void peer_window(benchmark::State& state, const fs::path& fire) {
  const fs::path dir = fs::temp_directory_path() /
                       ("plovika-bench-dos-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(fire, dir / "FIRE.COM", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "dosbox.conf") << kDosboxConfig;
  const Shown shown{{"dosbox", "-conf", (dir / "dosbox.conf").string()},
                    {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}},
                    dir.string()};
  peer_share = measure_and_report(state, shown, "dosbox");
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!plovika::fixtures::virtual_display_installed()) {
    std::printf("bench_window: skipped, no Xvfb (scripts/deps.sh test)\n");
    return 0;
  }
  const fs::path fire = build_dir() / "bench" / "fire.com";
  // The peer first, so that ours can be set against it.
  if (!on_path("dosbox")) {
    std::printf("bench_window: no peer, dosbox is not installed (scripts/deps.sh bench)\n");
  } else if (!fs::exists(fire)) {
    std::printf("bench_window: no peer, %s was not built (nasm: scripts/deps.sh bench)\n",
                fire.c_str());
  } else {
    benchmark::RegisterBenchmark("dosbox/fire", peer_window, fire)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  // "default" leaves the choice of renderer to the window host.
  for (const char* renderer : {"software", "opengl", "default"}) {
    const std::string driver = std::string(renderer) == "default" ? "" : renderer;
    benchmark::RegisterBenchmark((std::string("window/") + renderer).c_str(), intro_window, driver)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
