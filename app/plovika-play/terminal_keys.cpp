// Real-time play's keys from a terminal in non-canonical mode.
#include "app/plovika-play/terminal_keys.h"

#include <unistd.h>

namespace plovika::play {

namespace {

constexpr char kEscape = '\x1b';
// A terminal sends the bytes of an arrow together; an Esc with nothing after it for this long
// was the Esc key.
constexpr auto kEscapeWait = std::chrono::milliseconds(50);

// An arrow is Esc [ A to Esc [ D (Esc O A in the keypad's application mode).
PlayKey arrow(char final_byte) {
  switch (final_byte) {
    case 'A':
      return PlayKey::kSeekOn;
    case 'B':
      return PlayKey::kSeekBack;
    case 'C':
      return PlayKey::kForward;
    case 'D':
      return PlayKey::kBack;
    default:
      return PlayKey::kNone;
  }
}

PlayKey plain_key(char c) {
  if (c >= '1' && c <= '9')
    return static_cast<PlayKey>(static_cast<int>(PlayKey::kChannel1) + c - '1');
  switch (c) {
    case '0':
      return PlayKey::kChannel10;
    case ' ':
      return PlayKey::kPause;
    case 'q':
    case 'Q':
      return PlayKey::kQuit;
    case 'n':
    case 'N':
      return PlayKey::kNext;
    default:
      return PlayKey::kNone;
  }
}

}  // namespace

PlayKey decode_keys(std::string& pending) {
  while (!pending.empty()) {
    if (pending[0] != kEscape) {
      const PlayKey key = plain_key(pending[0]);
      pending.erase(0, 1);
      if (key != PlayKey::kNone) return key;
      continue;
    }
    if (pending.size() == 1) {  // Esc alone: no sequence followed it in the same read
      pending.clear();
      return PlayKey::kQuit;
    }
    if (pending[1] != '[' && pending[1] != 'O') {  // Esc then a key of its own
      pending.erase(0, 1);
      return PlayKey::kQuit;
    }
    // A sequence ends at its first byte from 40h up; skip any other sequence whole.
    size_t end = 2;
    while (end < pending.size() && static_cast<unsigned char>(pending[end]) < 0x40) ++end;
    if (end == pending.size()) return PlayKey::kNone;  // the rest has not come yet
    const PlayKey key = arrow(pending[end]);
    pending.erase(0, end + 1);
    if (key != PlayKey::kNone) return key;
  }
  return PlayKey::kNone;
}

TerminalKeys::TerminalKeys() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios raw = saved_;
  // Signals stay on, so Ctrl+C still ends the play as a stop signal does.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

TerminalKeys::~TerminalKeys() {
  if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

PlayKey TerminalKeys::poll() {
  if (!active_) return PlayKey::kNone;
  char buf[64];
  const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  const auto now = std::chrono::steady_clock::now();
  if (n > 0) {
    pending_.append(buf, static_cast<size_t>(n));
    last_read_ = now;
  }
  // An escape sequence not yet whole waits for the rest, so an arrow split across two reads
  // is still an arrow.
  if (!pending_.empty() && pending_[0] == kEscape && now - last_read_ < kEscapeWait &&
      pending_.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz~", 2) ==
          std::string::npos) {
    return PlayKey::kNone;
  }
  return decode_keys(pending_);
}

}  // namespace plovika::play
