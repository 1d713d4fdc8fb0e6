#include "host/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace plovika::host {

namespace {

// Each reader takes the variable's text and returns an error text, empty when it was good.
using Reader = std::function<std::string(std::string_view value, Settings& s)>;

// Succeeds only when the whole text is one number that fits T: "12x" fails because characters are
// left over, and "256" fails for a uint8_t. from_chars skips no spaces and takes no "0x", so
// "0x220" is refused in base 16 too.
template <typename T>
bool parse_number(std::string_view text, T& out, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string read_host(std::string_view v, Settings& s) {
  if (v == "window") {
    s.kind = HostKind::kWindow;
  } else if (v == "headless") {
    s.kind = HostKind::kHeadless;
  } else {
    return "want window or headless";
  }
  return {};
}

std::string read_keys(std::string_view v, Settings& s) {
  std::string error;
  auto keys = parse_key_script(v, error);
  if (!keys) return error;
  s.host.keys = std::move(*keys);
  return {};
}

std::string read_out(std::string_view v, Settings& s) {
  if (v.empty()) return "want a folder's name (unset, the headless host writes no files)";
  s.host.out_dir = std::string(v);
  return {};
}

std::string read_shots(std::string_view v, Settings& s) {
  size_t pos = 0;
  // The test is <= so that an empty item at the end is still looked at: "5," is refused, as is an
  // empty value. For "1, 3" the first comma is at 1 and pos becomes 2; the next search finds none,
  // the item " 3" is trimmed, and pos becomes 5, past the size of 4.
  while (pos <= v.size()) {
    size_t comma = std::min(v.find(',', pos), v.size());
    std::string_view item = v.substr(pos, comma - pos);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    uint64_t n = 0;
    if (!parse_number(item, n) || n == 0) {
      return "bad frame number \"" + std::string(item) +
             "\" (want whole numbers from 1, the first frame, separated by commas)";
    }
    s.host.shots.push_back(n);
    pos = comma + 1;
  }
  // The list ends up ascending without repeats, so "5,2,5" becomes 2, 5.
  std::sort(s.host.shots.begin(), s.host.shots.end());
  s.host.shots.erase(std::unique(s.host.shots.begin(), s.host.shots.end()), s.host.shots.end());
  return {};
}

std::string read_timeout(std::string_view v, Settings& s) {
  auto t = parse_seconds(v);
  // A zero is tested for here because parse_seconds gives an optional time, and a zero inside it
  // still counts as a value.
  if (!t || *t == 0) {
    return "want seconds above 0 and below 1000000, written as digits with an optional "
           "decimal point (e.g. 90 or 2.5)";
  }
  s.host.timeout = *t;
  return {};
}

std::string read_cpu(std::string_view v, Settings& s) {
  if (v == "8086") {
    s.config.cpu_8086 = true;
  } else if (v == "386") {
    s.config.cpu_8086 = false;
  } else {
    return "want 8086 or 386";
  }
  return {};
}

// A name ffmpeg can record into, found before the run rather than after it: a file (the video
// is made beside it under a hidden name and renamed over it when whole) in a folder that is
// there, with the extension that tells ffmpeg the container. Empty: no video.
std::string read_video(std::string_view v, Settings& s) {
  s.host.video_file = std::string(v);
  if (v.empty()) return {};
  const size_t slash = v.rfind('/');
  const std::string folder = slash == std::string_view::npos ? "."
                             : slash == 0                    ? "/"
                                                             : std::string(v.substr(0, slash));
  const std::string_view name = v.substr(slash == std::string_view::npos ? 0 : slash + 1);
  struct stat st {};
  if (stat(s.host.video_file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a folder; want a video file's name in it";
    if (!S_ISREG(st.st_mode)) return "want the name of a file, not of a device or pipe";
  }
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return "no folder " + folder + " to record into";
  }
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) {
    return "want a file name with an extension such as .mp4 or .mkv (ffmpeg takes the "
           "container from it)";
  }
  return {};
}

std::string read_scale(std::string_view v, Settings& s) {
  if (v != "integer" && v != "fit") return "want integer or fit";
  s.host.fit_scale = v == "fit";
  return {};
}

// The cards each value fits: both, as a well-equipped PC of the time had them, or one alone.
struct CardChoice {
  std::string_view name;
  SoundCard sound_blaster;
  bool gus;
};
constexpr CardChoice kCardChoices[] = {
    {"gus+sbpro", kCardSbPro, true}, {"gus", kCardNone, true},   {"sbpro", kCardSbPro, false},
    {"sb", kCardSb, false},          {"none", kCardNone, false},
};

std::string read_card(std::string_view v, Settings& s) {
  for (const CardChoice& c : kCardChoices) {
    // Names are compared whole, so "gus" cannot match the "gus+sbpro" entry before it.
    if (c.name != v) continue;
    s.config.sound_blaster = c.sound_blaster;
    s.config.gus = c.gus;
    return {};
  }
  return "want gus+sbpro, gus, sbpro, sb or none";
}

// A card's base port: hexadecimal, on a 16-port boundary, from `low` to `high`.
std::string read_base_port(std::string_view v, uint16_t low, uint16_t high, uint16_t& port,
                           const char* want) {
  uint16_t value = 0;
  // The low four bits must be clear: 220 passes, while 225 leaves 5 and is refused. `port` is
  // written only after every test, so a refusal leaves it as it was.
  if (!parse_number(v, value, 16) || value < low || value > high || (value & 0xF)) return want;
  port = value;
  return {};
}

std::string read_sb_port(std::string_view v, Settings& s) {
  return read_base_port(v, 0x100, 0x3F0, s.config.sb_port,
                        "want a hexadecimal port from 100 to 3F0 such as 220");
}

std::string read_sb_irq(std::string_view v, Settings& s) {
  uint8_t irq = 0;
  // Text such as 300 already fails in parse_number because it does not fit a uint8_t, so it cannot
  // wrap round into the accepted range.
  if (!parse_number(v, irq) || irq < 2 || irq > 15) return "want an interrupt line from 2 to 15";
  s.config.sb_irq = irq;
  return {};
}

// A card's DMA channel: decimal, from 0 to `highest`.
std::string read_dma_channel(std::string_view v, uint8_t highest, uint8_t& channel,
                             const char* want) {
  uint8_t value = 0;
  if (!parse_number(v, value) || value > highest) return want;
  channel = value;
  return {};
}

std::string read_sb_dma(std::string_view v, Settings& s) {
  return read_dma_channel(v, 3, s.config.sb_dma, "want an 8-bit DMA channel from 0 to 3");
}

std::string read_gus_port(std::string_view v, Settings& s) {
  return read_base_port(v, 0x200, 0x2F0, s.config.gus_port,
                        "want a hexadecimal port from 200 to 2F0 such as 240");
}

std::string read_gus_dma(std::string_view v, Settings& s) {
  return read_dma_channel(v, 7, s.config.gus_dma, "want a DMA channel from 0 to 7");
}

std::string read_time(std::string_view v, Settings& s) {
  int h = 0, m = 0, sec = 0;
  // Digits only: the number reader takes a sign, and "-3" hours is no time of day.
  const bool digits = std::all_of(v.begin(), v.end(),
                                  [](char c) { return c == ':' || (c >= '0' && c <= '9'); });
  if (!digits || v.size() != 8 || v[2] != ':' || v[5] != ':' || !parse_number(v.substr(0, 2), h) ||
      !parse_number(v.substr(3, 2), m) || !parse_number(v.substr(6, 2), sec) || h > 23 || m > 59 ||
      sec > 59) {
    return "want HH:MM:SS";
  }
  s.time_of_day = ((h * 60 + m) * 60 + sec) * kSecond;
  return {};
}

struct Variable {
  const char* name;
  Reader read;
  const char* help;  // what it takes, in a line of --help
};

// Order matters only for PLOVIKA_CARD, which must come before the BLASTER and ULTRASND
// defaults are built.
const Variable kVariables[] = {
    {"PLOVIKA_HOST", read_host, "window or headless (default: the window if a display opens)"},
    {"PLOVIKA_KEYS", read_keys, "key script: blank-separated SECONDS:KEY (KEY+ down, KEY- up)"},
    {"PLOVIKA_OUT", read_out, "folder for the headless host's audio.wav and frames"},
    {"PLOVIKA_SHOTS", read_shots, "retrace numbers (from 1) saved as PNG frames in PLOVIKA_OUT"},
    {"PLOVIKA_TIMEOUT", read_timeout, "virtual seconds until an unended run stops (headless 600)"},
    {"PLOVIKA_CPU", read_cpu, "8086 or 386 (the default), as the processor check sees it"},
    {"PLOVIKA_VIDEO", read_video, "video file (.mp4, .mkv) recorded through ffmpeg; empty: none"},
    {"PLOVIKA_SCALE", read_scale, "window: integer (whole multiples, the default) or fit"},
    {"PLOVIKA_CARD", read_card, "gus+sbpro (the default), gus, sbpro, sb or none"},
    {"PLOVIKA_SB_PORT", read_sb_port, "the Sound Blaster's port, hexadecimal (default 220)"},
    {"PLOVIKA_SB_IRQ", read_sb_irq, "the Sound Blaster's interrupt line, 2 to 15 (default 7)"},
    {"PLOVIKA_SB_DMA", read_sb_dma, "the Sound Blaster's DMA channel, 0 to 3 (default 1)"},
    {"PLOVIKA_GUS_PORT", read_gus_port,
     "the gus card's port, hexadecimal 200 to 2F0 (default 240)"},
    {"PLOVIKA_GUS_DMA", read_gus_dma, "the gus card's DMA channel, 0 to 7 (default 5; 0 none)"},
    {"PLOVIKA_TIME", read_time, "HH:MM:SS, the machine's clock at the start (headless 12:00:00)"},
};

// What the two cards of one machine must not share, and the settings that set them apart.
struct CardClash {
  std::string (*find)(const MachineConfig&);
  const char* settings;
  const char* remedy;
};
const CardClash kCardClashes[] = {
    {irq_clash, "PLOVIKA_SB_IRQ", "set another"},
    {dma_clash, "PLOVIKA_SB_DMA and PLOVIKA_GUS_DMA", "set them apart"},
};

// What a DOS machine's start-up files would have set for the emulated card.
std::string default_blaster(const MachineConfig& c) {
  char buf[40];
  // The T field is 1 for kCardSb and 4 otherwise. With port 0x220, interrupt 7, DMA 1 and
  // kCardSbPro the string is "BLASTER=A220 I7 D1 T4".
  int type = c.sound_blaster == kCardSb ? 1 : 4;
  std::snprintf(buf, sizeof buf, "BLASTER=A%X I%d D%d T%d", c.sb_port, c.sb_irq, c.sb_dma, type);
  return buf;
}

// The gus card's: port, both DMA channels, the card's and the MIDI interrupt.
std::string default_ultrasnd(const MachineConfig& c) {
  char buf[40];
  // gus_dma fills both DMA fields, as the configuration holds a single channel, and the last field
  // is fixed. Port 0x240, DMA 1 and interrupt 5 give "ULTRASND=240,1,1,5,7".
  std::snprintf(buf, sizeof buf, "ULTRASND=%X,%d,%d,%d,7", c.gus_port, c.gus_dma, c.gus_dma,
                c.gus_irq);
  return buf;
}

void build_environment(const EnvLookup& env, MachineConfig& c) {
  c.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  const char* blaster = env("BLASTER");
  const char* ultrasnd = env("ULTRASND");
  if (blaster) c.environment.push_back(std::string("BLASTER=") + blaster);
  if (ultrasnd) c.environment.push_back(std::string("ULTRASND=") + ultrasnd);
  // Either variable from the user turns off both defaults. With only BLASTER set, the program sees
  // no ULTRASND even when that card is fitted.
  if (blaster || ultrasnd) return;
  if (is_sound_blaster(c.sound_blaster)) c.environment.push_back(default_blaster(c));
  if (c.gus) c.environment.push_back(default_ultrasnd(c));
}

// A card on ports that another device of the machine has would fight it on the bus: a machine
// is built once to see that every device gets its ports.
bool check_ports(const EnvLookup& env, const MachineConfig& c, std::string& error) {
  // Only invalid_argument is read as a port conflict; other exceptions pass through to the caller.
  // The probe is destroyed at the end of the block and never runs a program.
  try {
    Machine probe(c);
  } catch (const std::invalid_argument& e) {
    // The message blames the Sound Blaster port when that variable is set and the other port
    // otherwise. Neither may be set, hence the null test on `value`.
    const char* name = env("PLOVIKA_SB_PORT") ? "PLOVIKA_SB_PORT" : "PLOVIKA_GUS_PORT";
    const char* value = env(name);
    error = std::string(name) + "=\"" + (value ? value : "") +
            "\": want a card's ports that no other device has (" + e.what() + ")";
    return false;
  }
  return true;
}

}  // namespace

std::optional<Settings> read_settings(const EnvLookup& env, const std::vector<std::string>& args,
                                      std::string& error) {
  Settings s;
  s.config.sound_blaster = kCardSbPro;
  s.config.gus = true;
  for (const Variable& v : kVariables) {
    const char* value = env(v.name);
    if (!value) continue;
    std::string why = v.read(value, s);
    if (!why.empty()) {
      error = std::string(v.name) + "=\"" + value + "\": " + why;
      return std::nullopt;
    }
  }
  if (s.host.out_dir.empty() && !s.host.shots.empty()) {
    error = "PLOVIKA_SHOTS needs PLOVIKA_OUT, the folder to write the frames to";
    return std::nullopt;
  }
  for (const CardClash& c : kCardClashes) {
    if (std::string clash = c.find(s.config); !clash.empty()) {
      // Every refusal starts with the settings it names, so a user knows where to look.
      error = std::string(c.settings) + ": " + clash + "; " + c.remedy +
              ", or fit one card with PLOVIKA_CARD";
      return std::nullopt;
    }
  }
  if (!check_ports(env, s.config, error)) return std::nullopt;
  build_environment(env, s.config);
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s.config.command_line += ' ';
    s.config.command_line += args[i];
  }
  return s;
}

std::string settings_help() {
  std::string text;
  for (const Variable& v : kVariables) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-18s%s\n", v.name, v.help);
    text += line;
  }
  return text;
}

// Counts from local midnight in the same unit as PLOVIKA_TIME: 13:05:09 is 785 minutes, then 47109
// seconds. localtime_r fills a local struct, so no static buffer is shared with other callers.
Time local_time_of_day() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * kSecond;
}

}  // namespace plovika::host
