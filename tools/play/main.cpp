// plovika-play: plays or renders a module through the PLOVIKA sound system on the emulated PC.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/run.h"
#include "host/settings.h"
#include "host/stop_signals.h"
#include "tools/play/module_check.h"
#include "tools/play/options.h"
#include "tools/play/play.h"
#include "tools/play/wav_sink.h"

namespace plovika::play {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "plovika-play: %s\n", message.c_str());
  return kExitFailed;
}

int fail(const std::string& what, const std::string& reason) { return fail(what + ": " + reason); }

// Says how the play ended when that needs saying, and returns the exit status.
int ended(const Options& o, PlayEnd end) {
  if (end == PlayEnd::kLoopsForEver) {
    std::fprintf(stderr,
                 "plovika-play: %s: the song loops for ever (its whole state came back), so "
                 "it stopped after one round\n",
                 o.file.c_str());
  } else if (end == PlayEnd::kLimit) {
    std::fprintf(stderr,
                 "plovika-play: %s: warning: the first pass did not end within %d hours of "
                 "music, so it stopped there (--seconds sets another limit)\n",
                 o.file.c_str(), static_cast<int>(kDefaultLimit / (3600 * kSecond)));
  }
  return end == PlayEnd::kInterrupted ? host::signal_exit_status(host::stop_signal()) : 0;
}

// Whether `a` and `b` name one file (the same device and inode).
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Renders as fast as the machine runs, headless, into the WAV file.
int render_wav(const Options& o, const ModuleFile& mod) {
  if (same_file(o.file, o.wav)) return fail(o.wav, "is the module itself; name another WAV file");
  std::string error;
  WavSink wav;
  if (!wav.open(o.wav, error)) return fail(error);
  Machine m(player_config(o, mod));
  m.attach_host(&wav);
  PlayEnd end = PlayEnd::kPassEnded;
  try {
    end = play_song(m, o, mod, &wav);
  } catch (const std::runtime_error& e) {
    m.attach_host(nullptr);
    wav.discard();
    return fail(o.file, e.what());
  }
  m.attach_host(nullptr);
  if (!wav.close(error)) return fail(error);
  if (wav.full())
    fail(o.wav, "warning: holds only the first 4 GiB of the music, as a WAV file can");
  return ended(o, end);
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
  PlayEnd end = PlayEnd::kPassEnded;
  int status = host::run_with(player_config(o, mod), kind, settings->host, [&](Machine& m) {
    try {
      end = play_song(m, o, mod, nullptr);
    } catch (const std::runtime_error& e) {
      failure = e.what();
    }
  });
  if (!failure.empty()) return fail(o.file, failure);
  return status == 0 ? ended(o, end) : status;
}

int play_main(int argc, char** argv) {
  host::StopSignals signals;  // before anything is written, so nothing is left half done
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
  auto mod = check_module(options->file, options->card, error);
  if (!mod) return fail(options->file, error);
  if (!mod->warning.empty()) {
    std::fprintf(stderr, "plovika-play: %s: warning: %s\n", options->file.c_str(),
                 mod->warning.c_str());
  }
  return options->wav.empty() ? play_live(*options, *mod) : render_wav(*options, *mod);
}

}  // namespace
}  // namespace plovika::play

int main(int argc, char** argv) { return plovika::play::play_main(argc, argv); }
