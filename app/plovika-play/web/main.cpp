// plovika-play in a web page: the modules the page hands over play through the same emulated
// cards as on the command line, in real time, steered by the page's controls, or render their
// first pass to a WAV file that the page offers as a download. The page is told the song's
// patterns, its first pass row by row, and where the song is with its channels' levels.
#include <sys/stat.h>

#include <bitset>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/plovika-play/module_check.h"
#include "app/plovika-play/options.h"
#include "app/plovika-play/pattern_text.h"
#include "app/plovika-play/play.h"
#include "app/plovika-play/render.h"
#include "formats/module_layout.h"
#include "host/program_run.h"
#include "host/settings.h"
#include "host/web/browser.h"
#include "host/web/module_page.h"
#include "host/web/web_host.h"

namespace plovika::play {
namespace {

constexpr const char* kWavFolder = "/wav";
// A song whose end never comes is saved, and its first pass shown, up to this much music.
constexpr int kPassLimitSeconds = 600;

double seconds_of(Time t) { return static_cast<double>(t) / kSecond; }

std::string file_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The options the command line would give for the request.
std::optional<Options> options_for(const host::web::ModuleRequest& r, std::string& error) {
  std::vector<std::string> args{"--card", r.card, r.path};
  if (r.save) {
    std::filesystem::create_directories(kWavFolder);
    const std::string stem = std::filesystem::path(r.path).stem().string();
    args.insert(args.end(), {"--wav", std::string(kWavFolder) + "/" + stem + ".wav", "--seconds",
                             std::to_string(kPassLimitSeconds)});
  }
  auto o = parse_options(args, error);
  if (o) o->file = r.path;
  return o;
}

// A reason as the page says it: it has a card list, not a command line.
std::string in_page_words(std::string reason) {
  const std::string option = "--card gus plays it";
  if (const size_t at = reason.find(option); at != std::string::npos) {
    reason.replace(at, option.size(), "choose the gus card above to play it");
  }
  return reason;
}

// Tells the page where the song is and how loud each channel is, as the card plays it.
void report_place(const SongPlace& p) {
  static std::vector<uint8_t> levels;
  levels.assign(p.song->channel_count(), 0);
  for (size_t k = 0; k < levels.size(); ++k) {
    const int channel = static_cast<int>(k);
    levels[k] = p.song->voice(channel).playing ? p.song->channel(channel).volume : 0;
  }
  plovika_web_song(p.order, p.song_length, p.row, p.seconds, seconds_of(p.song->queued()),
                   levels.data(), static_cast<int>(levels.size()));
}

// The page's buttons and keys, asked as the song plays.
class PageControls : public PlayControls {
 public:
  PlayKey poll() override {
    switch (plovika_web_play_key()) {
      case 1:
        return PlayKey::kPause;
      case 2:
        return PlayKey::kBack;
      case 3:
        return PlayKey::kForward;
      default:
        return PlayKey::kNone;
    }
  }
  int seek() override { return plovika_web_seek(); }
  bool loops() override { return plovika_web_loops() != 0; }
  void wait_paused() override { host::web::wait_for_page(); }
};

// The module's patterns, for the page's pattern view.
void send_patterns(const ModuleFile& mod, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const PatternSheet sheet = pattern_sheet(file, mod.channels);
  std::string text;
  for (int p : sheet.orders) text += std::to_string(p) + ' ';
  for (const auto& rows : sheet.patterns) {
    for (const std::string& row : rows) text += '\n' + row;
  }
  plovika_web_patterns(mod.channels, text.c_str());
}

// Plays the first pass (up to the limit) on a machine of its own as fast as it goes, and tells
// the page when each of its rows is first played: the page's position slider and clock.
void send_first_pass(const Options& o, const ModuleFile& mod) {
  Options measure = o;
  measure.loop = false;
  measure.seconds = kPassLimitSeconds;
  Machine m(player_config(measure, mod));
  std::vector<int32_t> rows;
  std::bitset<formats::kOrderEntries * formats::kPatternRows> seen;
  PlayTerminal terminal;
  terminal.on_place = [&](const SongPlace& p) {
    host::web::give_page_its_turn(m.now());
    const int at = p.order * formats::kPatternRows + p.row;
    if (seen[at]) return;
    seen[at] = true;
    rows.insert(rows.end(), {p.order, p.row, static_cast<int32_t>(p.seconds * 1000)});
  };
  const PlayResult r = play_song(m, measure, mod, nullptr, terminal);
  const bool capped = seconds_of(r.length) >= kPassLimitSeconds;
  plovika_web_pass(rows.data(), static_cast<int>(rows.size() / 3), seconds_of(r.length), capped);
}

// Plays the song in real time through the page's sound, until its first pass ends or the page
// asks for another. Returns what went wrong, or nothing. With `fault` the song stops with an
// internal error at its first report of its place.
std::string play_live(const Options& o, const ModuleFile& mod, bool fault) {
  send_first_pass(o, mod);
  Machine m(player_config(o, mod));
  host::HostSettings settings;
  settings.audio_only = true;
  host::web::WebHost host(m, settings);
  PageControls controls;
  PlayTerminal terminal;
  terminal.controls = &controls;
  terminal.on_place = [fault](const SongPlace& p) {
    if (fault) throw std::logic_error("a fault the page asked for");
    report_place(p);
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
    const RenderResult r = render_module(o, mod, o.wav, [](Time now) {
      if (host::web::give_page_its_turn(now)) plovika_web_save_progress(seconds_of(now));
    });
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
    plovika_web_module_done((file_name(o->file) + ": " + in_page_words(error)).c_str(), "");
    return;
  }
  const std::string title = mod->title.empty() ? mod->name : mod->title;
  plovika_web_module_loaded(title.c_str(), mod->warning.c_str());
  send_patterns(*mod, o->file);
  // An error inside the machine ends this song only: the page says so, and the next plays.
  try {
    if (!request.save) {
      plovika_web_module_done(play_live(*o, *mod, request.fault).c_str(), "");
      return;
    }
    error = render_wav(*o, *mod);
  } catch (const MachineStopped&) {  // the page asked for another before the song began
    plovika_web_module_done("", "");
    return;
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
