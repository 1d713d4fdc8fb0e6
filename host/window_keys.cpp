// The window's keys: SDL's key positions onto the PC keyboard's.
#include "host/window_keys.h"

namespace plovika::host {

namespace {

// One row of the table below, pairing a place on the keyboard as SDL numbers it with the key the
// machine is told about. Both members are filled by constant expressions, since the table is
// constexpr: key_at runs while compiling, so there is no lookup by name and no start-up order to
// mind at run time. A type added here has to stay usable in a constant expression.
struct WindowKey {
  // The position, not the character printed on the key: on a French layout the key labelled A sits
  // where a US keyboard has Q, so it arrives as SDL_SCANCODE_Q and finds KeyQ.
  SDL_Scancode sdl;
  // Held by value inside the table, so its address stays good for the whole run.
  ScanKey key;
};

// clang-format off
constexpr WindowKey kWindowKeys[] = {
    {SDL_SCANCODE_ESCAPE, key_at("Escape")}, {SDL_SCANCODE_1, key_at("Digit1")},
    {SDL_SCANCODE_2, key_at("Digit2")}, {SDL_SCANCODE_3, key_at("Digit3")},
    {SDL_SCANCODE_4, key_at("Digit4")}, {SDL_SCANCODE_5, key_at("Digit5")},
    {SDL_SCANCODE_6, key_at("Digit6")}, {SDL_SCANCODE_7, key_at("Digit7")},
    {SDL_SCANCODE_8, key_at("Digit8")}, {SDL_SCANCODE_9, key_at("Digit9")},
    {SDL_SCANCODE_0, key_at("Digit0")}, {SDL_SCANCODE_MINUS, key_at("Minus")},
    {SDL_SCANCODE_EQUALS, key_at("Equal")}, {SDL_SCANCODE_BACKSPACE, key_at("Backspace")},
    {SDL_SCANCODE_TAB, key_at("Tab")}, {SDL_SCANCODE_Q, key_at("KeyQ")},
    {SDL_SCANCODE_W, key_at("KeyW")}, {SDL_SCANCODE_E, key_at("KeyE")},
    {SDL_SCANCODE_R, key_at("KeyR")}, {SDL_SCANCODE_T, key_at("KeyT")},
    {SDL_SCANCODE_Y, key_at("KeyY")}, {SDL_SCANCODE_U, key_at("KeyU")},
    {SDL_SCANCODE_I, key_at("KeyI")}, {SDL_SCANCODE_O, key_at("KeyO")},
    {SDL_SCANCODE_P, key_at("KeyP")}, {SDL_SCANCODE_LEFTBRACKET, key_at("BracketLeft")},
    {SDL_SCANCODE_RIGHTBRACKET, key_at("BracketRight")}, {SDL_SCANCODE_RETURN, key_at("Enter")},
    {SDL_SCANCODE_LCTRL, key_at("ControlLeft")}, {SDL_SCANCODE_A, key_at("KeyA")},
    {SDL_SCANCODE_S, key_at("KeyS")}, {SDL_SCANCODE_D, key_at("KeyD")},
    {SDL_SCANCODE_F, key_at("KeyF")}, {SDL_SCANCODE_G, key_at("KeyG")},
    {SDL_SCANCODE_H, key_at("KeyH")}, {SDL_SCANCODE_J, key_at("KeyJ")},
    {SDL_SCANCODE_K, key_at("KeyK")}, {SDL_SCANCODE_L, key_at("KeyL")},
    {SDL_SCANCODE_SEMICOLON, key_at("Semicolon")}, {SDL_SCANCODE_APOSTROPHE, key_at("Quote")},
    {SDL_SCANCODE_GRAVE, key_at("Backquote")}, {SDL_SCANCODE_LSHIFT, key_at("ShiftLeft")},
    {SDL_SCANCODE_BACKSLASH, key_at("Backslash")}, {SDL_SCANCODE_Z, key_at("KeyZ")},
    {SDL_SCANCODE_X, key_at("KeyX")}, {SDL_SCANCODE_C, key_at("KeyC")},
    {SDL_SCANCODE_V, key_at("KeyV")}, {SDL_SCANCODE_B, key_at("KeyB")},
    {SDL_SCANCODE_N, key_at("KeyN")}, {SDL_SCANCODE_M, key_at("KeyM")},
    {SDL_SCANCODE_COMMA, key_at("Comma")}, {SDL_SCANCODE_PERIOD, key_at("Period")},
    {SDL_SCANCODE_SLASH, key_at("Slash")}, {SDL_SCANCODE_RSHIFT, key_at("ShiftRight")},
    {SDL_SCANCODE_KP_MULTIPLY, key_at("NumpadMultiply")}, {SDL_SCANCODE_LALT, key_at("AltLeft")},
    {SDL_SCANCODE_SPACE, key_at("Space")}, {SDL_SCANCODE_CAPSLOCK, key_at("CapsLock")},
    {SDL_SCANCODE_F1, key_at("F1")}, {SDL_SCANCODE_F2, key_at("F2")},
    {SDL_SCANCODE_F3, key_at("F3")}, {SDL_SCANCODE_F4, key_at("F4")},
    {SDL_SCANCODE_F5, key_at("F5")}, {SDL_SCANCODE_F6, key_at("F6")},
    {SDL_SCANCODE_F7, key_at("F7")}, {SDL_SCANCODE_F8, key_at("F8")},
    {SDL_SCANCODE_F9, key_at("F9")}, {SDL_SCANCODE_F10, key_at("F10")},
    {SDL_SCANCODE_NUMLOCKCLEAR, key_at("NumLock")}, {SDL_SCANCODE_SCROLLLOCK, key_at("ScrollLock")},
    {SDL_SCANCODE_KP_7, key_at("Numpad7")}, {SDL_SCANCODE_KP_8, key_at("Numpad8")},
    {SDL_SCANCODE_KP_9, key_at("Numpad9")}, {SDL_SCANCODE_KP_MINUS, key_at("NumpadSubtract")},
    {SDL_SCANCODE_KP_4, key_at("Numpad4")}, {SDL_SCANCODE_KP_5, key_at("Numpad5")},
    {SDL_SCANCODE_KP_6, key_at("Numpad6")}, {SDL_SCANCODE_KP_PLUS, key_at("NumpadAdd")},
    {SDL_SCANCODE_KP_1, key_at("Numpad1")}, {SDL_SCANCODE_KP_2, key_at("Numpad2")},
    {SDL_SCANCODE_KP_3, key_at("Numpad3")}, {SDL_SCANCODE_KP_0, key_at("Numpad0")},
    {SDL_SCANCODE_KP_PERIOD, key_at("NumpadDecimal")},
    {SDL_SCANCODE_NONUSBACKSLASH, key_at("IntlBackslash")}, {SDL_SCANCODE_F11, key_at("F11")},
    {SDL_SCANCODE_F12, key_at("F12")}, {SDL_SCANCODE_KP_ENTER, key_at("NumpadEnter")},
    {SDL_SCANCODE_RCTRL, key_at("ControlRight")}, {SDL_SCANCODE_KP_DIVIDE, key_at("NumpadDivide")},
    {SDL_SCANCODE_RALT, key_at("AltRight")}, {SDL_SCANCODE_HOME, key_at("Home")},
    {SDL_SCANCODE_UP, key_at("ArrowUp")}, {SDL_SCANCODE_PAGEUP, key_at("PageUp")},
    {SDL_SCANCODE_LEFT, key_at("ArrowLeft")}, {SDL_SCANCODE_RIGHT, key_at("ArrowRight")},
    {SDL_SCANCODE_END, key_at("End")}, {SDL_SCANCODE_DOWN, key_at("ArrowDown")},
    {SDL_SCANCODE_PAGEDOWN, key_at("PageDown")}, {SDL_SCANCODE_INSERT, key_at("Insert")},
    {SDL_SCANCODE_DELETE, key_at("Delete")}, {SDL_SCANCODE_LGUI, key_at("MetaLeft")},
    {SDL_SCANCODE_RGUI, key_at("MetaRight")}, {SDL_SCANCODE_APPLICATION, key_at("ContextMenu")},
};
// clang-format on

}  // namespace

// Searches the table from the top and gives the address of the key stored in the matching row.
// Keys that share a legend stay apart: SDL_SCANCODE_RETURN finds Enter and SDL_SCANCODE_KP_ENTER
// finds NumpadEnter. The pointer leads into static, constant storage, so the caller neither frees
// it nor has to copy the key, but must test for null before using it.
const ScanKey* window_key(SDL_Scancode s) {
  // The reference matters: with a copy as the loop variable, the address returned below would
  // point at a local that is gone once the function returns.
  for (const WindowKey& k : kWindowKeys) {
    // The first match wins, so a second row for the same SDL position would never be reached. The
    // order of the rows has no other effect on the result.
    if (k.sdl == s) return &k.key;
  }
  // SDL numbers far more positions than the table lists; F13 and SDL_SCANCODE_UNKNOWN, for
  // example, end here.
  return nullptr;
}

}  // namespace plovika::host
