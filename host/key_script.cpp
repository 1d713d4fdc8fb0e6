/*
 * Turns the text of a key script into timed actions, and each action's key into the bytes a
 * keyboard would send. parse_key_script cuts the text at white space and gives each piece to
 * parse_event, which reads the time and looks the name up in a constant table; the collected
 * actions are then sorted. Actions point into that table, which lives as long as the program, so
 * they need no owner.
 */
#include "host/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace plovika::host {

namespace {

constexpr ScanKey key(uint8_t code, bool extended = false) { return {code, extended}; }

// The second key stays empty; a count of 1 keeps scan_bytes from reading it.
constexpr ScriptKey one(std::string_view name, ScanKey k) { return {name, {k, {}}, 1}; }

constexpr uint8_t kLeftShift = 0x2A;

// Set-1 make codes of the keys a script may name.
constexpr std::array kKeys = {
    one("esc", key(0x01)),       one("enter", key(0x1C)),      one("space", key(0x39)),
    one("tab", key(0x0F)),       one("backspace", key(0x0E)),  one("up", key(0x48, true)),
    one("down", key(0x50, true)), one("left", key(0x4B, true)), one("right", key(0x4D, true)),
    ScriptKey{"shift+tab", {key(kLeftShift), key(0x0F)}, 2},
    one("1", key(0x02)), one("2", key(0x03)), one("3", key(0x04)), one("4", key(0x05)),
    one("5", key(0x06)), one("6", key(0x07)), one("7", key(0x08)), one("8", key(0x09)),
    one("9", key(0x0A)), one("0", key(0x0B)),
    one("q", key(0x10)), one("w", key(0x11)), one("e", key(0x12)), one("r", key(0x13)),
    one("t", key(0x14)), one("y", key(0x15)), one("u", key(0x16)), one("i", key(0x17)),
    one("o", key(0x18)), one("p", key(0x19)),
    one("a", key(0x1E)), one("s", key(0x1F)), one("d", key(0x20)), one("f", key(0x21)),
    one("g", key(0x22)), one("h", key(0x23)), one("j", key(0x24)), one("k", key(0x25)),
    one("l", key(0x26)),
    one("z", key(0x2C)), one("x", key(0x2D)), one("c", key(0x2E)), one("v", key(0x2F)),
    one("b", key(0x30)), one("n", key(0x31)), one("m", key(0x32)),
};

// Whole seconds are limited so that any script time fits the picosecond clock with room.
constexpr int kMaxWholeDigits = 6;
constexpr int kMaxFractionDigits = 12;  // picoseconds

// A release is the make code with its top bit set: enter is 1C down and 9C up, the extended up
// arrow E0 48 and E0 C8.
void append_key(std::vector<uint8_t>& out, ScanKey k, bool press) {
  if (k.extended) out.push_back(0xE0);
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
  // Only a last character counts as the suffix, so the plus inside shift+tab stays part of the
  // name. A lone + or - is not stripped and is looked up as a name.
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
  // "2.5:enter" goes down at 2.5 s and up at 2.55 s; "2.5:enter-" goes up at 2.5 s.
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
    // Releases run backwards so that the modifier encloses the key: shift+tab sends 2A 0F down and
    // 8F AA up.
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
  // One side of the dot may be empty, so "5." and ".5" are good but "." is not. A sign or a second
  // dot fails the digit test below.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!digits(whole) || !digits(fraction)) return std::nullopt;
  // Lengths are checked before any arithmetic, so leading zeros count too: "0000001" is refused.
  if (whole.size() > kMaxWholeDigits || fraction.size() > kMaxFractionDigits) return std::nullopt;
  Time t = 0;
  for (char c : whole) t = t * 10 + (c - '0');
  t *= kSecond;
  Time unit = kSecond;
  // Integer steps keep the fraction exact: for "0.25" the unit is a tenth of a second, taken
  // twice, then a hundredth, taken five times.
  for (char c : fraction) {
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
  // A tap's release can fall after the next event's press: "1:a 1.02:b" is collected as a down, a
  // up, b down, b up, but b goes down at 1.02 s, before a goes up at 1.05 s.
  std::stable_sort(actions.begin(), actions.end(),
                   [](const KeyAction& a, const KeyAction& b) { return a.at < b.at; });
  return actions;
}

}  // namespace plovika::host
