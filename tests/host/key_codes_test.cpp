// The web page's key table: browser key positions to the set-1 codes the PC's keyboard sends.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "host/key_script.h"
#include "host/web/key_codes.h"

namespace plovika::host::web {
namespace {

TEST(WebKeyCodes, KeysSendTheirSet1Codes) {
  struct Case {
    const char* code;
    uint8_t make;
    bool extended;
  } cases[] = {
      {"Escape", 0x01, false},        {"Backquote", 0x29, false},  {"Minus", 0x0C, false},
      {"Equal", 0x0D, false},         {"ShiftLeft", 0x2A, false},  {"ShiftRight", 0x36, false},
      {"ControlLeft", 0x1D, false},   {"ControlRight", 0x1D, true}, {"AltLeft", 0x38, false},
      {"AltRight", 0x38, true},       {"Enter", 0x1C, false},      {"NumpadEnter", 0x1C, true},
      {"Slash", 0x35, false},         {"NumpadDivide", 0x35, true}, {"NumpadMultiply", 0x37, false},
      // The cursor block is extended; the number pad's keys at the same codes are not.
      {"ArrowUp", 0x48, true},        {"Numpad8", 0x48, false},    {"Home", 0x47, true},
      {"Numpad7", 0x47, false},       {"Delete", 0x53, true},      {"NumpadDecimal", 0x53, false},
      {"F10", 0x44, false},           {"F11", 0x57, false},        {"F12", 0x58, false},
      {"IntlBackslash", 0x56, false}, {"Backslash", 0x2B, false},  {"MetaLeft", 0x5B, true},
  };
  for (const Case& c : cases) {
    const Set1Key* k = find_set1_key(c.code);
    ASSERT_NE(k, nullptr) << c.code;
    EXPECT_EQ(k->make, c.make) << c.code;
    EXPECT_EQ(k->extended, c.extended) << c.code;
  }
}

// The key script names its keys on its own; a key typed in the page must reach the PC as the
// same bytes as that key in a script.
TEST(WebKeyCodes, AgreesWithTheKeyScript) {
  std::pair<std::string, std::string> same[] = {
      {"esc", "Escape"},         {"enter", "Enter"},   {"space", "Space"}, {"tab", "Tab"},
      {"backspace", "Backspace"}, {"up", "ArrowUp"},    {"down", "ArrowDown"},
      {"left", "ArrowLeft"},     {"right", "ArrowRight"},
  };
  std::vector<std::pair<std::string, std::string>> names(std::begin(same), std::end(same));
  for (char d = '0'; d <= '9'; ++d) names.emplace_back(std::string(1, d), std::string("Digit") + d);
  for (char l = 'a'; l <= 'z'; ++l) {
    names.emplace_back(std::string(1, l), std::string("Key") + static_cast<char>(l - 'a' + 'A'));
  }
  for (const auto& [script_name, code] : names) {
    const ScriptKey* s = find_script_key(script_name);
    const Set1Key* k = find_set1_key(code);
    ASSERT_NE(s, nullptr) << script_name;
    ASSERT_NE(k, nullptr) << code;
    EXPECT_EQ(k->make, s->keys[0].code) << code;
    EXPECT_EQ(k->extended, s->keys[0].extended) << code;
  }
}

// Two positions with one code could not be told apart by the program, and a make code with
// its top bit set would read as a release.
TEST(WebKeyCodes, EveryPositionHasACodeOfItsOwn) {
  std::set<std::pair<uint8_t, bool>> codes;
  for (const Set1Key& k : set1_keys()) {
    EXPECT_LT(k.make, 0x80) << k.code;
    EXPECT_TRUE(codes.insert({k.make, k.extended}).second) << k.code << " repeats a code";
    EXPECT_EQ(find_set1_key(k.code), &k) << k.code << " is in the table twice";
  }
}

TEST(WebKeyCodes, KeysThePcDoesNotHaveAreNotSent) {
  for (const char* code : {"", "keya", "KeyA ", "Fn", "F13", "Lang1", "Pause", "PrintScreen",
                           "MediaPlayPause", "Unidentified"}) {
    EXPECT_EQ(find_set1_key(code), nullptr) << code;
  }
}

}  // namespace
}  // namespace plovika::host::web
