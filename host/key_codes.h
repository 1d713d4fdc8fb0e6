// The keys of a PC keyboard by position, with the set-1 make codes the keyboard sends for them:
// the one table every host maps its own key events onto. A position goes by the name the web's
// key events give it (KeyboardEvent.code), which names a key by where it sits, not by what it
// types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace plovika::host {

// One set-1 make code; an extended key sends an E0h prefix before it.
struct ScanKey {
  uint8_t code = 0;
  bool extended = false;
  friend constexpr bool operator==(ScanKey, ScanKey) = default;
};

struct KeyPosition {
  std::string_view name;
  ScanKey key;
};

// clang-format off
inline constexpr KeyPosition kKeyPositions[] = {
    {"Escape", {0x01}}, {"Digit1", {0x02}}, {"Digit2", {0x03}}, {"Digit3", {0x04}},
    {"Digit4", {0x05}}, {"Digit5", {0x06}}, {"Digit6", {0x07}}, {"Digit7", {0x08}},
    {"Digit8", {0x09}}, {"Digit9", {0x0A}}, {"Digit0", {0x0B}}, {"Minus", {0x0C}},
    {"Equal", {0x0D}}, {"Backspace", {0x0E}}, {"Tab", {0x0F}}, {"KeyQ", {0x10}}, {"KeyW", {0x11}},
    {"KeyE", {0x12}}, {"KeyR", {0x13}}, {"KeyT", {0x14}}, {"KeyY", {0x15}}, {"KeyU", {0x16}},
    {"KeyI", {0x17}}, {"KeyO", {0x18}}, {"KeyP", {0x19}}, {"BracketLeft", {0x1A}},
    {"BracketRight", {0x1B}}, {"Enter", {0x1C}}, {"ControlLeft", {0x1D}}, {"KeyA", {0x1E}},
    {"KeyS", {0x1F}}, {"KeyD", {0x20}}, {"KeyF", {0x21}}, {"KeyG", {0x22}}, {"KeyH", {0x23}},
    {"KeyJ", {0x24}}, {"KeyK", {0x25}}, {"KeyL", {0x26}}, {"Semicolon", {0x27}}, {"Quote", {0x28}},
    {"Backquote", {0x29}}, {"ShiftLeft", {0x2A}}, {"Backslash", {0x2B}}, {"KeyZ", {0x2C}},
    {"KeyX", {0x2D}}, {"KeyC", {0x2E}}, {"KeyV", {0x2F}}, {"KeyB", {0x30}}, {"KeyN", {0x31}},
    {"KeyM", {0x32}}, {"Comma", {0x33}}, {"Period", {0x34}}, {"Slash", {0x35}},
    {"ShiftRight", {0x36}}, {"NumpadMultiply", {0x37}}, {"AltLeft", {0x38}}, {"Space", {0x39}},
    {"CapsLock", {0x3A}}, {"F1", {0x3B}}, {"F2", {0x3C}}, {"F3", {0x3D}}, {"F4", {0x3E}},
    {"F5", {0x3F}}, {"F6", {0x40}}, {"F7", {0x41}}, {"F8", {0x42}}, {"F9", {0x43}}, {"F10", {0x44}},
    {"NumLock", {0x45}}, {"ScrollLock", {0x46}}, {"Numpad7", {0x47}}, {"Numpad8", {0x48}},
    {"Numpad9", {0x49}}, {"NumpadSubtract", {0x4A}}, {"Numpad4", {0x4B}}, {"Numpad5", {0x4C}},
    {"Numpad6", {0x4D}}, {"NumpadAdd", {0x4E}}, {"Numpad1", {0x4F}}, {"Numpad2", {0x50}},
    {"Numpad3", {0x51}}, {"Numpad0", {0x52}}, {"NumpadDecimal", {0x53}}, {"IntlBackslash", {0x56}},
    {"F11", {0x57}}, {"F12", {0x58}}, {"NumpadEnter", {0x1C, true}}, {"ControlRight", {0x1D, true}},
    {"NumpadDivide", {0x35, true}}, {"AltRight", {0x38, true}}, {"Home", {0x47, true}},
    {"ArrowUp", {0x48, true}}, {"PageUp", {0x49, true}}, {"ArrowLeft", {0x4B, true}},
    {"ArrowRight", {0x4D, true}}, {"End", {0x4F, true}}, {"ArrowDown", {0x50, true}},
    {"PageDown", {0x51, true}}, {"Insert", {0x52, true}}, {"Delete", {0x53, true}},
    {"MetaLeft", {0x5B, true}}, {"MetaRight", {0x5C, true}}, {"ContextMenu", {0x5D, true}},
};
// clang-format on

// Where position `name` stands in the table; the table's size for a key the PC's keyboard does
// not have.
constexpr size_t key_position_index(std::string_view name) {
  size_t i = 0;
  while (i < std::size(kKeyPositions) && kKeyPositions[i].name != name) ++i;
  return i;
}

// The key at position `name`, or null for a key the PC's keyboard does not have.
inline const KeyPosition* find_key_position(std::string_view name) {
  const size_t i = key_position_index(name);
  return i < std::size(kKeyPositions) ? &kKeyPositions[i] : nullptr;
}

// The key at position `name`, for a host's own table of its key names: a name that is not in
// the table stops the build.
consteval ScanKey key_at(std::string_view name) {
  const size_t i = key_position_index(name);
  if (i == std::size(kKeyPositions)) throw "no such key position";
  return kKeyPositions[i].key;
}

}  // namespace plovika::host
