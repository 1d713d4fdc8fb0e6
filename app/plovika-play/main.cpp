// plovika-play: plays or renders modules through the PLOVIKA sound system on the emulated PC.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/plovika-play/module_check.h"
#include "app/plovika-play/module_info.h"
#include "app/plovika-play/options.h"
#include "app/plovika-play/play.h"
#include "app/plovika-play/render.h"
#include "app/plovika-play/status_line.h"
#include "app/plovika-play/stereo_width.h"
#include "app/plovika-play/terminal_keys.h"
#include "host/run.h"
#include "host/settings.h"
#include "host/standard_streams.h"
#include "host/stop_signals.h"
#include "host/window_host.h"

namespace plovika::play {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kStandardOutput = "-";

int fail(const std::string& message) {
  std::fprintf(stderr, "plovika-play: %s\n", message.c_str());
  return kExitFailed;
}

int fail(const std::string& what, const std::string& reason) { return fail(what + ": " + reason); }

int usage_error(const std::string& message) {
  std::fprintf(stderr, "plovika-play: %s\n", message.c_str());
  return kExitUsage;
}

// Says how the play ended when that needs saying, and returns the exit status.
int ended(const Options& o, PlayEnd end) {
  if (end == PlayEnd::kLoopsForEver && !o.quiet) {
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
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Real-time play's status line, or its line per file where there is none, shows the first
// pass's length, found by rendering the pass first (a render would take as long again for
// it, so it shows none).
PlayTerminal terminal_for(const Options& o, const ModuleFile& mod, TerminalKeys* keys) {
  PlayTerminal t;
  t.keys = keys;
  if (!o.quiet) t.total = first_pass_length(o, mod);
  return t;
}

// Where no status line shows what plays (no terminal, TERM=dumb), a line says it.
void say_what_plays(const Options& o, const ModuleFile& mod, Time total) {
  if (o.quiet || StatusLine::shown_on_terminal()) return;
  const std::string title = mod.title.empty() ? "no title" : "\"" + mod.title + "\"";
  std::fprintf(stderr, "plovika-play: playing %s: %s, %s, %d channels, %s\n", o.file.c_str(),
               title.c_str(), mod.format.c_str(), mod.channels,
               clock_text(static_cast<double>(total) / kSecond).c_str());
}

// --gain's clipping, when there was any.
void say_clipped(const Options& o, uint64_t clipped) {
  if (clipped == 0) return;
  std::fprintf(stderr, "plovika-play: %s: --gain %+g dB clipped %llu samples\n", o.file.c_str(),
               o.gain_db, static_cast<unsigned long long>(clipped));
}

// Renders as fast as the machine runs, headless: into the WAV file, or for the trace alone.
int render(const Options& o, const ModuleFile& mod, const std::string& wav_path) {
  const RenderResult r = render_module(o, mod, wav_path);
  if (!r.error.empty()) return fail(r.error);
  say_clipped(o, r.clipped);
  if (r.full) return fail(o.wav, "full (a WAV file holds 4 GiB), so the music stopped there");
  return ended(o, r.end);
}

// Copies the file to standard output. A reader that stops early (`| head`) sends a SIGPIPE,
// which only sets the stop flag, so the temporary folder is still removed.
bool copy_to_stdout(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  std::vector<char> buffer(1 << 16);
  bool written = true;
  for (size_t n; written && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
    written = std::fwrite(buffer.data(), 1, n, stdout) == n;
  }
  written = written && !std::ferror(in) && std::fflush(stdout) == 0;
  std::fclose(in);
  return written;
}

// --wav -: a pipe cannot take back the header's sizes, so the WAV is made whole in a
// temporary folder first and then copied out.
int render_to_stdout(const Options& o, const ModuleFile& mod) {
  std::string folder = (std::filesystem::temp_directory_path() / "plovika-play-XXXXXX").string();
  if (!mkdtemp(folder.data())) return fail("cannot make a temporary folder in " + folder);
  const std::string path = folder + "/music.wav";
  int status = render(o, mod, path);
  if (status == 0 || status > kExitUsage) {
    // A reader that went away ends the player quietly, as a Unix tool ends there.
    if (!copy_to_stdout(path)) {
      status = host::stop_signal() == SIGPIPE ? host::signal_exit_status(SIGPIPE)
                                              : fail("cannot write the WAV to standard output: " +
                                                     std::string(std::strerror(errno)));
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}

int render_file(const Options& o, const ModuleFile& mod) {
  if (o.wav == kStandardOutput) return render_to_stdout(o, mod);
  if (!o.wav.empty() && same_file(o.file, o.wav)) {
    return fail(o.wav, "is the module itself; name another WAV file");
  }
  return render(o, mod, o.wav);
}

// Plays in real time through the window host's sound, without a window.
int play_live(const Options& o, const ModuleFile& mod, const host::HostSettings& settings,
              TerminalKeys& keys, PlayEnd& end) {
  std::string failure;
  SoundPath path;
  const PlayTerminal terminal = terminal_for(o, mod, &keys);
  say_what_plays(o, mod, terminal.total);
  int status = host::run_with(player_config(o, mod), host::HostKind::kWindow, settings,
                              [&](Machine& m) {
                                HostSink* host = m.host();
                                m.attach_host(sound_path(o, host, path));
                                try {
                                  end = play_song(m, o, mod, nullptr, terminal).end;
                                } catch (const std::runtime_error& e) {
                                  failure = e.what();
                                }
                                m.attach_host(host);
                              });
  if (!failure.empty()) return fail(o.file, failure);
  say_clipped(o, path.clipped());
  return status == 0 ? ended(o, end) : status;
}

// The host settings of real-time play: PLOVIKA_HOST may only ask for the window host's
// sound, as a headless player would play to nothing.
std::optional<host::HostSettings> live_settings(const Options& o, int& status) {
  std::string error;
  auto settings = host::read_settings([](const char* name) { return std::getenv(name); }, {},
                                      error);
  if (!settings) {
    status = usage_error("PLOVIKA settings: " + error);
    return std::nullopt;
  }
  if (settings->kind == host::HostKind::kHeadless) {
    status = usage_error(
        "PLOVIKA_HOST=headless has no sound to play to; --wav FILE renders "
        "to a file");
    return std::nullopt;
  }
  settings->host.audio_only = true;
  if (!settings->host.timeout) {
    settings->host.timeout = (o.loop ? kLoopLimit : kDefaultLimit) + 3600 * kSecond;
  }
  const std::string problem = host::sound_device_problem();
  if (!problem.empty()) {
    status = fail("no sound device to play on (" + problem +
                  "); SDL_AUDIODRIVER chooses another, --wav FILE renders to a file");
    return std::nullopt;
  }
  return settings->host;
}

// The card's rate, when it is not the one asked for.
void say_card_rate(const Options& o) {
  if (o.quiet || o.rate == o.asked_rate || !(o.rate_given || isatty(STDERR_FILENO))) return;
  std::fprintf(stderr,
               "plovika-play: the Sound Blaster plays --rate %u as %u Hz, one of "
               "its rates (1,000,000 / (256 - time constant))\n",
               o.asked_rate, o.rate);
}

// One file of the playlist: checked, then played or rendered.
int play_file(Options& o, const std::string& file, const host::HostSettings* live,
              TerminalKeys& keys, PlayEnd& end) {
  o.file = file;
  std::string error;
  auto mod = check_module(o.file, o.card, error);
  if (!mod) return fail(o.file, error);
  if (!mod->warning.empty()) {
    std::fprintf(stderr, "plovika-play: %s: warning: %s\n", o.file.c_str(), mod->warning.c_str());
  }
  if (o.info) {
    host::write_standard_output(module_info(o, *mod, o.file));
    return 0;
  }
  return live ? play_live(o, *mod, *live, keys, end) : render_file(o, *mod);
}

// One round of the list: each file in turn, or the one before at the listener's p. Says
// whether a file played, and leaves the first failure's status in `status`.
bool play_round(Options& o, const std::vector<std::string>& files, const host::HostSettings* live,
                TerminalKeys& keys, int& status, bool& over) {
  bool any_played = false;
  for (size_t i = 0; i < files.size();) {
    PlayEnd end = PlayEnd::kPassEnded;
    const int played = play_file(o, files[i], live, keys, end);
    any_played = any_played || played == 0;
    if (status == 0) status = played;
    over = host::stop_signal() != 0 || end == PlayEnd::kQuit;
    if (over) break;
    // p on the first file plays it again from its start.
    i = end == PlayEnd::kPrevious ? (i > 0 ? i - 1 : 0) : i + 1;
  }
  return any_played;
}

// Plays the files in order (or shuffled); a file that cannot be played is named and the next
// one plays. --repeat plays the list again while any of it plays. The status is the first
// failure's, or a stop signal's, which also ends the list.
int play_list(Options& o) {
  int status = 0;
  std::optional<host::HostSettings> live;
  if (!renders(o) && !o.info && !(live = live_settings(o, status))) return status;
  if (o.wav == kStandardOutput && isatty(STDOUT_FILENO)) {
    return usage_error("--wav - writes a WAV file to standard output, which is a terminal");
  }
  say_card_rate(o);
  // Real-time play's keys: the terminal is given back when the list is over, however it
  // ended. A render leaves the terminal, and its Ctrl+Z, as they are.
  TerminalKeys keys(live.has_value());
  std::vector<std::string> files = o.files;
  std::mt19937 random(std::random_device{}());
  bool over = false;
  do {
    if (o.shuffle) std::shuffle(files.begin(), files.end(), random);
  } while (play_round(o, files, live ? &*live : nullptr, keys, status, over) && o.repeat && !over);
  return status;
}

int play_main(int argc, char** argv) {
  host::StopSignals signals;  // before anything is written, so nothing is left half done
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = parse_options(args, error);
  if (!options) return usage_error(error);
  if (options->help) {
    host::write_standard_output(usage_text());
    return 0;
  }
  if (options->version) {
    host::write_standard_output("plovika-play " PLOVIKA_VERSION "\n");
    return 0;
  }
  return play_list(*options);
}

}  // namespace
}  // namespace plovika::play

int main(int argc, char** argv) {
  plovika::host::fill_closed_standard_descriptors();
  // Caught here so that the stack unwinds and the terminal is given back on this exit too.
  try {
    const int status = plovika::play::play_main(argc, argv);
    return plovika::host::finish_standard_output("plovika-play", status);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plovika-play: internal error: %s\n", e.what());
    return 70;
  }
}
