// plovika-play: plays or renders a module through the PLOVIKA sound system on the emulated PC.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/run.h"
#include "host/settings.h"
#include "tools/play/module_check.h"
#include "tools/play/options.h"
#include "tools/play/play.h"
#include "tools/play/wav_sink.h"

namespace plovika::play {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;  // as a shell reports a program ended by Ctrl-C

int fail(const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "plovika-play: %s: %s\n", what.c_str(), reason.c_str());
  return kExitFailed;
}

// Renders as fast as the machine runs, headless, into the WAV file.
int render_wav(const Options& o, const ModuleFile& mod) {
  WavSink wav;
  if (!wav.open(o.wav)) return fail(o.wav, "cannot be written");
  Machine m(player_config(o, mod));
  m.attach_host(&wav);
  bool whole = true;
  try {
    whole = play_song(m, o, mod, &wav);
  } catch (const std::runtime_error& e) {
    m.attach_host(nullptr);
    wav.close();
    return fail(o.file, e.what());
  }
  m.attach_host(nullptr);
  if (!wav.close()) return fail(o.wav, "cannot be written");
  return whole ? 0 : kExitInterrupted;
}

// Plays in real time through the window host's sound, without a window (or on whichever host
// PLOVIKA_HOST names).
int play_live(const Options& o, const ModuleFile& mod) {
  std::string error;
  auto settings = host::read_settings([](const char* name) { return std::getenv(name); }, {},
                                      error);
  if (!settings) return fail("PLOVIKA settings", error);
  host::HostKind kind = settings->kind.value_or(host::HostKind::kWindow);
  settings->host.audio_only = true;
  if (!settings->host.timeout) settings->host.timeout = 25 * 3600 * kSecond;
  std::string failure;
  bool whole = true;
  int status = host::run_with(player_config(o, mod), kind, settings->host, [&](Machine& m) {
    try {
      whole = play_song(m, o, mod, nullptr);
    } catch (const std::runtime_error& e) {
      failure = e.what();
    }
  });
  if (!failure.empty()) return fail(o.file, failure);
  return status == 0 && !whole ? kExitInterrupted : status;
}

int play_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = parse_options(args, error);
  if (!options) {
    std::fprintf(stderr, "plovika-play: %s\n", error.c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(usage_text(), stdout);
    return 0;
  }
  auto mod = check_module(options->file, error);
  if (!mod) return fail(options->file, error);
  return options->wav.empty() ? play_live(*options, *mod) : render_wav(*options, *mod);
}

}  // namespace
}  // namespace plovika::play

int main(int argc, char** argv) { return plovika::play::play_main(argc, argv); }
