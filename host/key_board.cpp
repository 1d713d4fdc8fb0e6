// Held keys to set-1 scan codes on the emulated keyboard.
#include "host/key_board.h"

#include <vector>

#include "platform/machine.h"

namespace plovika::host {

void KeyBoard::send(int code, bool extended, bool press) {
  int slot = code | (extended ? 0x80 : 0);
  if (!press && !pressed_[slot]) return;
  pressed_[slot] = press;
  std::vector<uint8_t> bytes;
  if (extended) bytes.push_back(0xE0);
  bytes.push_back(static_cast<uint8_t>(press ? code : code | 0x80));
  feeder_.send(m_.now(), bytes);
}

void KeyBoard::release_all() {
  for (int slot = 0; slot < 256; ++slot) {
    if (pressed_[slot]) send(slot & 0x7F, slot & 0x80, false);
  }
}

}  // namespace plovika::host
