// plovika-play in a web page: the modules the page hands over play through the same emulated
// cards as on the command line, in real time, or render their first pass to a WAV file that
// the page offers as a download.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/plovika-play/module_check.h"
#include "app/plovika-play/options.h"
#include "app/plovika-play/play.h"
#include "app/plovika-play/render.h"
#include "host/program_run.h"
#include "host/settings.h"
#include "host/web/browser.h"
#include "host/web/module_page.h"
#include "host/web/web_host.h"

namespace plovika::play {
namespace {

constexpr const char* kWavFolder = "/wav";

std::string file_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The options the command line would give for the request.
std::optional<Options> options_for(const host::web::ModuleRequest& r, std::string& error) {
  std::vector<std::string> args{"--card", r.card, r.path};
  if (r.save) {
    std::filesystem::create_directories(kWavFolder);
    const std::string stem = std::filesystem::path(r.path).stem().string();
    args.insert(args.end(), {"--wav", std::string(kWavFolder) + "/" + stem + ".wav"});
  }
  auto o = parse_options(args, error);
  if (o) o->file = r.path;
  return o;
}

// Tells the page the song's place when the row or the second it shows changes.
class PlaceReport {
 public:
  void show(const SongPlace& p) {
    const int second = static_cast<int>(p.seconds);
    if (p.order == order_ && p.row == row_ && second == second_) return;
    order_ = p.order;
    row_ = p.row;
    second_ = second;
    plovika_web_song(p.order, p.song_length, p.row, p.seconds);
  }

 private:
  int order_ = -1;
  int row_ = -1;
  int second_ = -1;
};

// Plays the song in real time through the page's sound, until its first pass ends or the page
// asks for another. Returns what went wrong, or nothing. With `fault` the song stops with an
// internal error at its first report of its place.
std::string play_live(const Options& o, const ModuleFile& mod, bool fault) {
  Machine m(player_config(o, mod));
  host::HostSettings settings;
  settings.audio_only = true;
  host::web::WebHost host(m, settings);
  PlaceReport report;
  PlayTerminal terminal;
  terminal.on_place = [&report, fault](const SongPlace& p) {
    if (fault) throw std::logic_error("a fault the page asked for");
    report.show(p);
  };
  std::string failure;
  bool ended = false;
  host::run_attached(
      m, host,
      [&](Machine& machine) {
        try {
          play_song(machine, o, mod, nullptr, terminal);
        } catch (const std::runtime_error& e) {
          failure = file_name(o.file) + ": " + e.what();
        }
      },
      ended);
  return failure;
}

// Renders the first pass as fast as the machine goes, giving the page its turn as it does.
// Returns what went wrong, or nothing; a render the page stopped (for another module) leaves no
// file and nothing to say.
std::string render_wav(const Options& o, const ModuleFile& mod) {
  try {
    const RenderResult r = render_module(o, mod, o.wav, host::web::give_page_its_turn);
    if (r.full) return o.wav + ": holds only the first 4 GiB of the music, as a WAV file can";
    return r.error;
  } catch (const MachineStopped&) {
    std::error_code ignored;
    std::filesystem::remove(o.wav, ignored);
    return "";
  }
}

void take(const host::web::ModuleRequest& request) {
  std::string error;
  auto o = options_for(request, error);
  if (!o) {
    plovika_web_module_done(error.c_str(), "");
    return;
  }
  auto mod = check_module(o->file, o->card, error);
  if (!mod) {
    plovika_web_module_done((file_name(o->file) + ": " + error).c_str(), "");
    return;
  }
  const std::string title = mod->title.empty() ? mod->name : mod->title;
  plovika_web_module_loaded(title.c_str(), mod->warning.c_str());
  // An error inside the machine ends this song only: the page says so, and the next plays.
  try {
    if (!request.save) {
      plovika_web_module_done(play_live(*o, *mod, request.fault).c_str(), "");
      return;
    }
    error = render_wav(*o, *mod);
  } catch (const std::exception& e) {
    const std::string why = file_name(o->file) + ": internal error: " + e.what() +
                            " (the player stopped this song; another plays)";
    plovika_web_module_done(why.c_str(), "");
    return;
  }
  const bool made = error.empty() && std::filesystem::exists(o->wav);
  plovika_web_module_done(error.c_str(), made ? o->wav.c_str() : "");
}

}  // namespace
}  // namespace plovika::play

int main() {
  // The page's file system starts with every permission masked, so the WAV file would be made
  // unreadable; a shell's usual mask makes it an ordinary file.
  umask(S_IWGRP | S_IWOTH);
  for (;;) plovika::play::take(plovika::host::web::wait_for_module());
}
