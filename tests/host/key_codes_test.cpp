// The PC keyboard's key table, and each host's mapping onto it: the web page's key positions
// (the table's own names), the window's SDL scancodes and the key script's names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "host/key_codes.h"
#include "host/key_script.h"
#include "host/window_keys.h"

namespace plovika::host {
namespace {

TEST(KeyCodes, KeysSendTheirSet1Codes) {
  struct Case {
    const char* code;
    uint8_t make;
    bool extended;
  } cases[] = {
      // clang-format off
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
      // clang-format on
  };
  for (const Case& c : cases) {
    const KeyPosition* k = find_key_position(c.code);
    ASSERT_NE(k, nullptr) << c.code;
    EXPECT_EQ(k->key, (ScanKey{c.make, c.extended})) << c.code;
  }
}

// The key script names its keys on its own; a key typed in the page must reach the PC as the
// same bytes as that key in a script.
TEST(KeyCodes, TheKeyScriptsNamesAreTheirPositions) {
  std::pair<std::string, std::string> same[] = {
      {"esc", "Escape"},     {"enter", "Enter"},         {"space", "Space"},
      {"tab", "Tab"},        {"backspace", "Backspace"}, {"up", "ArrowUp"},
      {"down", "ArrowDown"}, {"left", "ArrowLeft"},      {"right", "ArrowRight"},
  };
  std::vector<std::pair<std::string, std::string>> names(std::begin(same), std::end(same));
  for (char d = '0'; d <= '9'; ++d) names.emplace_back(std::string(1, d), std::string("Digit") + d);
  for (char l = 'a'; l <= 'z'; ++l) {
    names.emplace_back(std::string(1, l), std::string("Key") + static_cast<char>(l - 'a' + 'A'));
  }
  for (const auto& [script_name, code] : names) {
    const ScriptKey* s = find_script_key(script_name);
    const KeyPosition* k = find_key_position(code);
    ASSERT_NE(s, nullptr) << script_name;
    ASSERT_NE(k, nullptr) << code;
    EXPECT_EQ(s->count, 1) << script_name;
    EXPECT_EQ(k->key, s->keys[0]) << code;
  }
}

// Two positions with one code could not be told apart by the program, and a make code with
// its top bit set would read as a release.
TEST(KeyCodes, EveryPositionHasACodeOfItsOwn) {
  std::set<std::pair<uint8_t, bool>> codes;
  for (const KeyPosition& k : kKeyPositions) {
    EXPECT_LT(k.key.code, 0x80) << k.name;
    EXPECT_TRUE(codes.insert({k.key.code, k.key.extended}).second) << k.name << " repeats a code";
    EXPECT_EQ(find_key_position(k.name), &k) << k.name << " is in the table twice";
  }
}

// The web page sends the browser's position names, which are the table's own.
TEST(KeyCodes, KeysThePcDoesNotHaveAreNotSent) {
  for (const char* code : {"", "keya", "KeyA ", "Fn", "F13", "Lang1", "Pause", "PrintScreen",
                           "MediaPlayPause", "Unidentified"}) {
    EXPECT_EQ(find_key_position(code), nullptr) << code;
  }
}

TEST(WindowKeys, SdlPositionsSendThePcKeysAtThem) {
  const std::pair<SDL_Scancode, const char*> same[] = {
      // clang-format off
      {SDL_SCANCODE_ESCAPE, "Escape"},        {SDL_SCANCODE_GRAVE, "Backquote"},
      {SDL_SCANCODE_A, "KeyA"},               {SDL_SCANCODE_0, "Digit0"},
      {SDL_SCANCODE_RETURN, "Enter"},         {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
      {SDL_SCANCODE_LCTRL, "ControlLeft"},    {SDL_SCANCODE_RCTRL, "ControlRight"},
      {SDL_SCANCODE_RALT, "AltRight"},        {SDL_SCANCODE_SLASH, "Slash"},
      {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"}, {SDL_SCANCODE_UP, "ArrowUp"},
      {SDL_SCANCODE_KP_8, "Numpad8"},         {SDL_SCANCODE_DELETE, "Delete"},
      {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"}, {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
      {SDL_SCANCODE_F12, "F12"},              {SDL_SCANCODE_LGUI, "MetaLeft"},
      {SDL_SCANCODE_APPLICATION, "ContextMenu"},
      // clang-format on
  };
  for (const auto& [sdl, position] : same) {
    const ScanKey* k = window_key(sdl);
    ASSERT_NE(k, nullptr) << position;
    EXPECT_EQ(*k, find_key_position(position)->key) << position;
  }
}

// Every key of the PC's keyboard can be typed in the window, each from one SDL position.
TEST(WindowKeys, EveryPositionIsReachedOnce) {
  std::set<std::pair<uint8_t, bool>> reached;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const ScanKey* k = window_key(static_cast<SDL_Scancode>(s));
    if (k == nullptr) continue;
    EXPECT_TRUE(reached.insert({k->code, k->extended}).second) << "scancode " << s;
  }
  EXPECT_EQ(reached.size(), std::size(kKeyPositions));
  for (SDL_Scancode s : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F13, SDL_SCANCODE_PRINTSCREEN,
                         SDL_SCANCODE_PAUSE, SDL_SCANCODE_AUDIOPLAY}) {
    EXPECT_EQ(window_key(s), nullptr) << s;
  }
}

}  // namespace
}  // namespace plovika::host
