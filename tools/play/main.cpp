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

int Fail(const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "plovika-play: %s: %s\n", what.c_str(), reason.c_str());
  return kExitFailed;
}

// Renders as fast as the machine runs, headless, into the WAV file.
int RenderWav(const Options& o, const ModuleFile& mod) {
  WavSink wav;
  if (!wav.open(o.wav)) return Fail(o.wav, "cannot be written");
  Machine m(PlayerConfig(o, mod));
  m.attach_host(&wav);
  bool whole = true;
  try {
    whole = PlaySong(m, o, mod, &wav);
  } catch (const std::runtime_error& e) {
    m.attach_host(nullptr);
    wav.close();
    return Fail(o.file, e.what());
  }
  m.attach_host(nullptr);
  if (!wav.close()) return Fail(o.wav, "cannot be written");
  return whole ? 0 : kExitInterrupted;
}

// Plays in real time through the window host's sound, without a window (or on whichever host
// PLOVIKA_HOST names).
int PlayLive(const Options& o, const ModuleFile& mod) {
  std::string error;
  auto settings = host::ReadSettings([](const char* name) { return std::getenv(name); }, {},
                                     error);
  if (!settings) return Fail("PLOVIKA settings", error);
  host::HostKind kind = settings->kind.value_or(host::HostKind::kWindow);
  settings->host.audio_only = true;
  if (!settings->host.timeout) settings->host.timeout = 25 * 3600 * kSecond;
  std::string failure;
  bool whole = true;
  int status = host::RunWith(PlayerConfig(o, mod), kind, settings->host, [&](Machine& m) {
    try {
      whole = PlaySong(m, o, mod, nullptr);
    } catch (const std::runtime_error& e) {
      failure = e.what();
    }
  });
  if (!failure.empty()) return Fail(o.file, failure);
  return status == 0 && !whole ? kExitInterrupted : status;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "plovika-play: %s\n", error.c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  auto mod = CheckModule(options->file, error);
  if (!mod) return Fail(options->file, error);
  if (!mod->warning.empty()) {
    std::fprintf(stderr, "plovika-play: %s: warning: %s\n", options->file.c_str(),
                 mod->warning.c_str());
  }
  return options->wav.empty() ? PlayLive(*options, *mod) : RenderWav(*options, *mod);
}

}  // namespace
}  // namespace plovika::play

int main(int argc, char** argv) { return plovika::play::Main(argc, argv); }
