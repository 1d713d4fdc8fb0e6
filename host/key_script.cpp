/*
 * Turns script text such as "2.5:shift+tab" into timed key presses and releases, and a key into
 * the scan-code bytes of its press or release. parse_key_script cuts the text at blanks and hands
 * each piece to parse_event, which reads the time with parse_seconds, looks the key up in a
 * constant table and appends one or two actions; the whole list is then sorted by time. Actions
 * point into that table, which lives as long as the program, so nobody has to free them.
 */
#include "host/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace plovika::host {

namespace {

// The second slot stays default, and the count of 1 keeps scan_bytes from reading it.
consteval ScriptKey one(std::string_view name, std::string_view position) {
  return {name, {key_at(position), {}}, 1};
}

// The keys a script may name, by their positions on the keyboard.
// clang-format off
constexpr std::array kKeys = {
    one("esc", "Escape"),   one("enter", "Enter"),         one("space", "Space"),
    one("tab", "Tab"),      one("backspace", "Backspace"), one("up", "ArrowUp"),
    one("down", "ArrowDown"), one("left", "ArrowLeft"),    one("right", "ArrowRight"),
    ScriptKey{"shift+tab", {key_at("ShiftLeft"), key_at("Tab")}, 2},
    one("1", "Digit1"), one("2", "Digit2"), one("3", "Digit3"), one("4", "Digit4"),
    one("5", "Digit5"), one("6", "Digit6"), one("7", "Digit7"), one("8", "Digit8"),
    one("9", "Digit9"), one("0", "Digit0"),
    one("q", "KeyQ"), one("w", "KeyW"), one("e", "KeyE"), one("r", "KeyR"), one("t", "KeyT"),
    one("y", "KeyY"), one("u", "KeyU"), one("i", "KeyI"), one("o", "KeyO"), one("p", "KeyP"),
    one("a", "KeyA"), one("s", "KeyS"), one("d", "KeyD"), one("f", "KeyF"), one("g", "KeyG"),
    one("h", "KeyH"), one("j", "KeyJ"), one("k", "KeyK"), one("l", "KeyL"),
    one("z", "KeyZ"), one("x", "KeyX"), one("c", "KeyC"), one("v", "KeyV"), one("b", "KeyB"),
    one("n", "KeyN"), one("m", "KeyM"),
};
// clang-format on

// Whole seconds are limited so that any script time fits the picosecond clock with room.
constexpr int kMaxWholeDigits = 6;
constexpr int kMaxFractionDigits = 12;  // picoseconds

void append_key(std::vector<uint8_t>& out, ScanKey k, bool press) {
  if (k.extended) out.push_back(0xE0);
  // A release is the press code with bit 7 set, so 0x0F goes up as 0x8F; an extended key has its
  // E0h prefix both ways.
  out.push_back(press ? k.code : static_cast<uint8_t>(k.code | 0x80));
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// One event; returns an error text (empty when it was good).
std::string parse_event(std::string_view event, std::vector<KeyAction>& out) {
  size_t colon = event.find(':');
  if (colon == std::string_view::npos) return "missing ':' between time and key";
  std::string_view time_text = event.substr(0, colon);
  std::string_view name = event.substr(colon + 1);
  auto at = parse_seconds(time_text);
  if (!at) return "bad time " + quoted(time_text) + " (want non-negative seconds, e.g. 2.5)";
  bool press = true, release = true;
  // The size test leaves a lone "+" or "-" to be looked up as a name, instead of cutting it down
  // to nothing.
  if (name.size() > 1 && name.back() == '+') {
    release = false;
    name.remove_suffix(1);
  } else if (name.size() > 1 && name.back() == '-') {
    press = false;
    name.remove_suffix(1);
  }
  const ScriptKey* key = find_script_key(name);
  if (!key) return "unknown key " + quoted(name);
  if (press) out.push_back({*at, key, true});
  // A tap's release counts from its press: "2:a" goes down at 2 s and up at 2.05 s, while "2:a-"
  // goes up at 2 s itself.
  if (release) out.push_back({press ? *at + kTapLength : *at, key, false});
  return {};
}

}  // namespace

const ScriptKey* find_script_key(std::string_view name) {
  auto it = std::find_if(kKeys.begin(), kKeys.end(),
                         [&](const ScriptKey& k) { return k.name == name; });
  return it == kKeys.end() ? nullptr : &*it;
}

std::vector<uint8_t> scan_bytes(const ScriptKey& key, bool press) {
  std::vector<uint8_t> out;
  for (int i = 0; i < key.count; ++i) {
    // Releasing walks the keys backwards, so shift+tab goes shift, tab down and then tab, shift
    // up.
    append_key(out, key.keys[press ? i : key.count - 1 - i], press);
  }
  return out;
}

std::optional<Time> parse_seconds(std::string_view text) {
  size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // One side of the dot may be empty, so "5." and ".5" are good; only an empty text and a lone "."
  // stop here.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!digits(whole) || !digits(fraction)) return std::nullopt;
  if (whole.size() > kMaxWholeDigits || fraction.size() > kMaxFractionDigits) return std::nullopt;
  Time t = 0;
  for (char c : whole) t = t * 10 + (c - '0');
  t *= kSecond;
  Time unit = kSecond;
  for (char c : fraction) {
    // Each digit is worth a tenth of the one before, in whole clock units: "2.25" adds 2 tenths
    // and 5 hundredths to 2 s, with no floating-point rounding.
    unit /= 10;
    t += (c - '0') * unit;
  }
  return t;
}

std::optional<std::vector<KeyAction>> parse_key_script(std::string_view script,
                                                       std::string& error) {
  std::vector<KeyAction> actions;
  size_t pos = 0;
  while (pos < script.size()) {
    if (std::isspace(static_cast<unsigned char>(script[pos]))) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
    std::string_view event = script.substr(pos, end - pos);
    std::string why = parse_event(event, actions);
    if (!why.empty()) {
      error = "bad key event " + quoted(event) + ": " + why;
      return std::nullopt;
    }
    pos = end;
  }
  // Taps may overlap, and events may be written in any order. "1:a 1.01:b" is parsed as a down, a
  // up at 1.05, b down, b up at 1.06, and must come out as a down, b down, a up, b up.
  std::stable_sort(actions.begin(), actions.end(),
                   [](const KeyAction& a, const KeyAction& b) { return a.at < b.at; });
  return actions;
}

}  // namespace plovika::host
