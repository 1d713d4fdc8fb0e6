// The headless host's key script: events, times, key names, and messages for bad events.
#include <gtest/gtest.h>

#include "host/key_script.h"

namespace plovika::host {
namespace {

// An expected or parsed key action reduced to its moment and the bytes it sends, so the tables
// below can be written as plain scan codes instead of pointers to keys.
struct Step {
  Time at;
  std::vector<uint8_t> bytes;
};

// Keeps the order of the actions as parsed, so a comparison with the expected steps also checks
// the parser's sorting. Each action's key must be non-null, as it is dereferenced here.
std::vector<Step> steps_of(const std::vector<KeyAction>& actions) {
  std::vector<Step> out;
  for (const KeyAction& a : actions) out.push_back({a.at, scan_bytes(*a.key, a.press)});
  return out;
}

// A bare key name is a tap and gives two steps, press and release, kTapLength apart; a trailing +
// gives the press alone and a trailing - the release alone. A release byte is the press byte with
// its top bit set, so 0x01 becomes 0x81, while an 0xE0 prefix stays as it is: up goes from E0 48
// to E0 C8. The case at 0.000000000001 expects a Time of 1, so one unit is a picosecond.
TEST(KeyScript, GoodEventsBecomeTimedScanCodes) {
  struct Case {
    const char* script;
    std::vector<Step> steps;
  } cases[] = {
      {"", {}},
      {"2:esc", {{2 * kSecond, {0x01}}, {2 * kSecond + kTapLength, {0x81}}}},
      {"0.25:enter+", {{250 * kMillisecond, {0x1C}}}},
      {"1.5:space-", {{1500 * kMillisecond, {0xB9}}}},
      {".5:a+", {{500 * kMillisecond, {0x1E}}}},
      {"3.:z+", {{3 * kSecond, {0x2C}}}},
      {"0.000000000001:0+", {{1, {0x0B}}}},
      {"1:up+ 1:down+ 1:left+ 1:right+",
       {{kSecond, {0xE0, 0x48}},
        {kSecond, {0xE0, 0x50}},
        {kSecond, {0xE0, 0x4B}},
        {kSecond, {0xE0, 0x4D}}}},
      {"1:up-", {{kSecond, {0xE0, 0xC8}}}},
      // The modifier goes down first and comes up last.
      {"4:shift+tab", {{4 * kSecond, {0x2A, 0x0F}}, {4 * kSecond + kTapLength, {0x8F, 0xAA}}}},
      {"4:shift+tab+", {{4 * kSecond, {0x2A, 0x0F}}}},
      {"4:shift+tab-", {{4 * kSecond, {0x8F, 0xAA}}}},
      // Sorted by time; blanks of any kind separate events.
      {"3:tab+\t1:backspace+\n 2:9+",
       {{kSecond, {0x0E}}, {2 * kSecond, {0x0A}}, {3 * kSecond, {0x0F}}}},
      // A tap's release may come after a later event's press.
      {"1:q 1.01:w+",
       {{kSecond, {0x10}}, {kSecond + 10 * kMillisecond, {0x11}}, {kSecond + kTapLength, {0x90}}}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto actions = parse_key_script(c.script, error);
    ASSERT_TRUE(actions) << c.script << ": " << error;
    auto steps = steps_of(*actions);
    // Must stop the test on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(steps.size(), c.steps.size()) << c.script;
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].at, c.steps[i].at) << c.script << " #" << i;
      EXPECT_EQ(steps[i].bytes, c.steps[i].bytes) << c.script << " #" << i;
    }
  }
}

TEST(KeyScript, EveryLetterAndDigitHasItsOwnCode) {
  std::vector<uint8_t> seen;
  for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789")) {
    const ScriptKey* k = find_script_key(std::string(1, c));
    ASSERT_TRUE(k) << c;
    ASSERT_EQ(k->count, 1);
    EXPECT_FALSE(k->keys[0].extended);
    seen.push_back(k->keys[0].code);
  }
  // Sorting puts equal codes side by side, so adjacent_find reaches the end only if no code
  // repeats.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  // Distinct codes could still be swapped between keys, so a few are pinned to their exact values.
  EXPECT_EQ(find_script_key("a")->keys[0].code, 0x1E);
  EXPECT_EQ(find_script_key("m")->keys[0].code, 0x32);
  EXPECT_EQ(find_script_key("1")->keys[0].code, 0x02);
}

// Only the last sign is taken off a key name, which is why "1:esc+-" complains of "esc+".
TEST(KeyScript, BadEventsAreNamed) {
  struct Case {
    const char* script;
    const char* event;
    const char* reason;
  } cases[] = {
      {"1:esc 2:f1", "2:f1", "unknown key \"f1\""},
      {"1:ESC", "1:ESC", "unknown key"},
      {"1:", "1:", "unknown key \"\""},
      {"1:+", "1:+", "unknown key \"+\""},
      {"1:shift", "1:shift", "unknown key"},
      {"esc", "esc", "missing ':'"},
      {"1.5esc", "1.5esc", "missing ':'"},
      {"-1:esc", "-1:esc", "bad time \"-1\""},
      {"abc:esc", "abc:esc", "bad time"},
      {":esc", ":esc", "bad time \"\""},
      {"1.2.3:esc", "1.2.3:esc", "bad time"},
      {"1e3:esc", "1e3:esc", "bad time"},
      {".:esc", ".:esc", "bad time"},
      {"9999999:esc", "9999999:esc", "bad time"},
      {"1:esc+-", "1:esc+-", "unknown key \"esc+\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_key_script(c.script, error)) << c.script;
    // The quotes are part of the search, so the message must name the event whole: "1:" is not
    // satisfied by a message quoting "1:+".
    EXPECT_NE(error.find(std::string("\"") + c.event + "\""), std::string::npos)
        << c.script << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.script << ": " << error;
  }
}

}  // namespace
}  // namespace plovika::host
