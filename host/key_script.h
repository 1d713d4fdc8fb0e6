// The headless host's key timeline: which keys go down and up at which virtual moments.
//
// A script is a blank-separated list of events: "SECONDS:KEY" presses the key and releases it
// 50 ms later, "SECONDS:KEY+" only presses it, "SECONDS:KEY-" only releases it. Seconds count
// virtual time from the machine's start and may have a decimal fraction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_codes.h"
#include "platform/time.h"

namespace plovika::host {

// A named key of the script: one key, or a modifier held around a key (shift+tab).
struct ScriptKey {
  std::string_view name;
  ScanKey keys[2];
  int count = 1;
};

struct KeyAction {
  Time at = 0;
  const ScriptKey* key = nullptr;
  bool press = true;
};

inline constexpr Time kTapLength = 50 * kMillisecond;

// The key called `name`, or null when the script has no such key.
const ScriptKey* find_script_key(std::string_view name);

// The bytes the keyboard sends when `key` goes down (modifier first) or up (modifier last).
std::vector<uint8_t> scan_bytes(const ScriptKey& key, bool press);

// Parses a whole script into actions ordered by time (actions at one moment keep the script's
// order). On a malformed event returns nothing and puts a message naming it into `error`.
std::optional<std::vector<KeyAction>> parse_key_script(std::string_view script, std::string& error);

// Parses non-negative decimal seconds ("12", "0.25") exactly into virtual time.
std::optional<Time> parse_seconds(std::string_view text);

}  // namespace plovika::host
