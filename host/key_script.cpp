#include "host/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace plovika::host {

namespace {

constexpr ScanKey Key(uint8_t code, bool extended = false) { return {code, extended}; }

constexpr ScriptKey One(std::string_view name, ScanKey k) { return {name, {k, {}}, 1}; }

constexpr uint8_t kLeftShift = 0x2A;

// Set-1 make codes of the keys a script may name.
constexpr std::array kKeys = {
    One("esc", Key(0x01)),       One("enter", Key(0x1C)),      One("space", Key(0x39)),
    One("tab", Key(0x0F)),       One("backspace", Key(0x0E)),  One("up", Key(0x48, true)),
    One("down", Key(0x50, true)), One("left", Key(0x4B, true)), One("right", Key(0x4D, true)),
    ScriptKey{"shift+tab", {Key(kLeftShift), Key(0x0F)}, 2},
    One("1", Key(0x02)), One("2", Key(0x03)), One("3", Key(0x04)), One("4", Key(0x05)),
    One("5", Key(0x06)), One("6", Key(0x07)), One("7", Key(0x08)), One("8", Key(0x09)),
    One("9", Key(0x0A)), One("0", Key(0x0B)),
    One("q", Key(0x10)), One("w", Key(0x11)), One("e", Key(0x12)), One("r", Key(0x13)),
    One("t", Key(0x14)), One("y", Key(0x15)), One("u", Key(0x16)), One("i", Key(0x17)),
    One("o", Key(0x18)), One("p", Key(0x19)),
    One("a", Key(0x1E)), One("s", Key(0x1F)), One("d", Key(0x20)), One("f", Key(0x21)),
    One("g", Key(0x22)), One("h", Key(0x23)), One("j", Key(0x24)), One("k", Key(0x25)),
    One("l", Key(0x26)),
    One("z", Key(0x2C)), One("x", Key(0x2D)), One("c", Key(0x2E)), One("v", Key(0x2F)),
    One("b", Key(0x30)), One("n", Key(0x31)), One("m", Key(0x32)),
};

// Whole seconds are limited so that any script time fits the picosecond clock with room.
constexpr int kMaxWholeDigits = 6;
constexpr int kMaxFractionDigits = 12;  // picoseconds

void AppendKey(std::vector<uint8_t>& out, ScanKey k, bool press) {
  if (k.extended) out.push_back(0xE0);
  out.push_back(press ? k.code : static_cast<uint8_t>(k.code | 0x80));
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// One event; returns an error text (empty when it was good).
std::string ParseEvent(std::string_view event, std::vector<KeyAction>& out) {
  size_t colon = event.find(':');
  if (colon == std::string_view::npos) return "missing ':' between time and key";
  std::string_view time_text = event.substr(0, colon);
  std::string_view name = event.substr(colon + 1);
  auto at = ParseSeconds(time_text);
  if (!at) return "bad time " + Quoted(time_text) + " (want non-negative seconds, e.g. 2.5)";
  bool press = true, release = true;
  if (name.size() > 1 && name.back() == '+') {
    release = false;
    name.remove_suffix(1);
  } else if (name.size() > 1 && name.back() == '-') {
    press = false;
    name.remove_suffix(1);
  }
  const ScriptKey* key = FindScriptKey(name);
  if (!key) return "unknown key " + Quoted(name);
  if (press) out.push_back({*at, key, true});
  if (release) out.push_back({press ? *at + kTapLength : *at, key, false});
  return {};
}

}  // namespace

const ScriptKey* FindScriptKey(std::string_view name) {
  auto it = std::find_if(kKeys.begin(), kKeys.end(),
                         [&](const ScriptKey& k) { return k.name == name; });
  return it == kKeys.end() ? nullptr : &*it;
}

std::vector<uint8_t> ScanBytes(const ScriptKey& key, bool press) {
  std::vector<uint8_t> out;
  for (int i = 0; i < key.count; ++i) {
    AppendKey(out, key.keys[press ? i : key.count - 1 - i], press);
  }
  return out;
}

std::optional<Time> ParseSeconds(std::string_view text) {
  size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!digits(whole) || !digits(fraction)) return std::nullopt;
  if (whole.size() > kMaxWholeDigits || fraction.size() > kMaxFractionDigits) return std::nullopt;
  Time t = 0;
  for (char c : whole) t = t * 10 + (c - '0');
  t *= kSecond;
  Time unit = kSecond;
  for (char c : fraction) {
    unit /= 10;
    t += (c - '0') * unit;
  }
  return t;
}

std::optional<std::vector<KeyAction>> ParseKeyScript(std::string_view script,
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
    std::string why = ParseEvent(event, actions);
    if (!why.empty()) {
      error = "bad key event " + Quoted(event) + ": " + why;
      return std::nullopt;
    }
    pos = end;
  }
  std::stable_sort(actions.begin(), actions.end(),
                   [](const KeyAction& a, const KeyAction& b) { return a.at < b.at; });
  return actions;
}

}  // namespace plovika::host
