// Real-time play's keys from a terminal in non-canonical mode, and the job control around it:
// Ctrl+Z gives the terminal back before the job stops, fg takes it again.
#include "app/plovika-play/terminal_keys.h"

#include <unistd.h>

#include <csignal>
#include <iterator>

#include "host/stop_signals.h"

namespace plovika::play {

namespace {

constexpr char kEscape = '\x1b';
// A terminal sends the bytes of an arrow together; an Esc with nothing after it for this long
// was the Esc key.
constexpr auto kEscapeWait = std::chrono::milliseconds(50);

// The signals of a terminal's job that only set a flag, looked at by the next poll: a stop
// asked for from the keyboard, the job going on after a stop, a new size.
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
volatile std::sig_atomic_t stop_asked = 0;
volatile std::sig_atomic_t redraw_asked = 0;
struct sigaction previous[std::size(kJobSignals)];

void on_job_signal(int signal) {
  if (signal == SIGTSTP) {
    stop_asked = 1;
  } else {
    redraw_asked = 1;
  }
}

// Whether this job has the terminal: in the background, reading the keys or setting the
// terminal's mode would stop it.
bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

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
    case 'p':
    case 'P':
      return PlayKey::kPrevious;
    case 'h':
    case 'H':
    case '?':
      return PlayKey::kHelp;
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

const char* keys_text() {
  return "  space        pause, play on\n"
         "  q, Esc       quit\n"
         "  n, p         the next file, the previous one\n"
         "  left, right  a position back, on\n"
         "  down, up     10 seconds back, on\n"
         "  1 to 9, 0    channel 1 to 10 silenced, or heard again\n"
         "  h, ?         these keys\n"
         "  Ctrl+Z       stop for now (fg plays on)\n";
}

TerminalKeys::TerminalKeys(bool wanted) {
  if (!wanted || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  active_ = true;
  stop_asked = 0;
  redraw_asked = 0;
  // A stop ignored from the start (a shell without job control) stays ignored.
  host::catch_unless_ignored(kJobSignals, &on_job_signal, previous);
  take();
}

TerminalKeys::~TerminalKeys() {
  if (!active_) return;
  give_back();
  host::restore_signals(kJobSignals, previous);
}

// From the mode the terminal has now, which the shell may have changed while the job stood.
void TerminalKeys::take() {
  if (taken_ || !in_foreground() || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  taken_ = true;
  set_mode();
}

// Keys one by one as they come, without echo. Signals stay on, so Ctrl+C still ends the play
// as a stop signal does.
void TerminalKeys::set_mode() {
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) taken_ = false;
}

void TerminalKeys::give_back() {
  if (taken_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  taken_ = false;
}

void TerminalKeys::suspend() {
  stop_asked = 0;
  give_back();
  struct sigaction ours {
  }, stop{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  raise(SIGTSTP);  // returns once the job goes on
  sigaction(SIGTSTP, &ours, nullptr);
  take();
}

PlayKey TerminalKeys::poll() {
  if (!active_) return PlayKey::kNone;
  if (stop_asked) return PlayKey::kSuspend;
  if (redraw_asked) {
    redraw_asked = 0;
    // After a stop that the program did not see coming (SIGSTOP), a shell may have set its
    // own mode meanwhile.
    if (taken_ && in_foreground()) set_mode();
    return PlayKey::kRedraw;
  }
  take();  // a job started in the background, or sent there, that is in the foreground now
  if (!taken_) return PlayKey::kNone;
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
