#include "platform/keyboard.h"

#include "platform/machine.h"

namespace plovika {

namespace {

// BIOS data area.
constexpr uint32_t kShiftFlags = 0x417;   // 0 right shift, 1 left shift, 2 ctrl, 3 alt, 4-6 locks
constexpr uint32_t kShiftFlags2 = 0x418;  // 0 left ctrl, 1 left alt, 4-6 lock keys held
constexpr uint32_t kHead = 0x41A, kTail = 0x41C;
constexpr uint16_t kBufferFirst = 0x1E, kBufferEnd = 0x3E;  // offsets in segment 0040h
constexpr uint32_t kBufferStart = 0x480, kBufferEndPointer = 0x482;
constexpr uint32_t kFlags3 = 0x496;  // 0 E1 seen, 1 E0 seen, 2 right ctrl, 3 right alt, 4 101 keys

constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kCapsLock = 0x40, kNumLock = 0x20;
constexpr uint8_t kE1 = 0x01, kE0 = 0x02;

// Characters of the main block's keys, scan codes 00h-39h, without and with shift. 0 marks a
// scan code that is no character key (modifiers), except Shift+Tab, whose character is 0.
constexpr char kPlain[] =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr char kShifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\0QWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
static_assert(sizeof(kPlain) == 0x3A + 1 && sizeof(kShifted) == 0x3A + 1);
// Keypad 47h-53h with Num Lock, and the scan codes Ctrl gives the keypad and cursor keys.
constexpr char kKeypad[] = "789-456+1230.";
constexpr uint8_t kCtrlKeypad[] = {0x77, 0x8D, 0x84, 0x8E, 0x73, 0x8F, 0x74,
                                   0x90, 0x75, 0x91, 0x76, 0x92, 0x93};

uint16_t key(unsigned scan, unsigned ascii) { return static_cast<uint16_t>(scan << 8 | ascii); }

bool is_letter(char c) { return c >= 'a' && c <= 'z'; }

// Ctrl with a main-block key: control characters, a few keys of their own, nothing for the rest.
uint16_t ctrl_key(uint8_t scan) {
  char c = kPlain[scan];
  if (is_letter(c)) return key(scan, c & 0x1F);
  // clang-format off
  switch (scan) {
    case 0x01: return 0x011B;
    case 0x03: return 0x0300;  // Ctrl+2 is NUL
    case 0x07: return 0x071E;
    case 0x0C: return 0x0C1F;
    case 0x0E: return 0x0E7F;
    case 0x0F: return 0x9400;
    case 0x1A: return 0x1A1B;
    case 0x1B: return 0x1B1D;
    case 0x1C: return 0x1C0A;
    case 0x2B: return 0x2B1C;
    case 0x37: return 0x9600;
    case 0x39: return 0x3920;
    default: return 0;
  }
  // clang-format on
}

// Alt with a main-block key: the scan code alone, digits and - = on scan codes 78h-83h.
uint16_t alt_key(uint8_t scan) {
  if (scan >= 0x02 && scan <= 0x0D) return key(scan + 0x76, 0);
  if (scan == 0x39) return 0x3920;
  if (scan == 0x0F) return 0xA500;
  return key(scan, 0);
}

uint16_t main_key(uint8_t scan, uint8_t flags) {
  if (!kPlain[scan] && scan != 0x0F) return 0;
  if (flags & kAlt) return alt_key(scan);
  if (flags & kCtrl) return ctrl_key(scan);
  bool shift = (flags & (kLeftShift | kRightShift)) != 0;
  if ((flags & kCapsLock) && is_letter(kPlain[scan])) shift = !shift;
  return key(scan, static_cast<uint8_t>(shift ? kShifted[scan] : kPlain[scan]));
}

// F1-F10 (3Bh-44h) and F11, F12 (57h, 58h): each modifier moves the scan code to its own row.
uint16_t function_key(uint8_t scan, uint8_t flags) {
  unsigned row = (flags & kAlt)                         ? 3
                 : (flags & kCtrl)                      ? 2
                 : (flags & (kLeftShift | kRightShift)) ? 1
                                                        : 0;
  if (scan >= 0x57) return key(0x85 + (scan - 0x57) + 2 * row, 0);
  static constexpr unsigned kRowStart[] = {0x3B, 0x54, 0x5E, 0x68};
  return key(kRowStart[row] + (scan - 0x3B), 0);
}

// Keypad 47h-53h; `grey` for the separate cursor block (E0h prefix), which ignores Num Lock.
// Both give character 00h, as int 16h function 00h (and with it DOS's key input) reports them:
// a program reads 0, then the scan code. (Only the enhanced function 10h shows E0h for the
// grey keys.)
uint16_t keypad_key(uint8_t scan, bool grey, uint8_t flags) {
  unsigned i = scan - 0x47u;
  char c = kKeypad[i];
  if (flags & kAlt) return grey ? key(scan + 0x50, 0) : 0;  // Alt+digits entry not modelled
  if (flags & kCtrl) return key(kCtrlKeypad[i], 0);
  if (c == '-' || c == '+') return key(scan, static_cast<uint8_t>(c));
  bool shift = (flags & (kLeftShift | kRightShift)) != 0;
  if (!grey && ((flags & kNumLock) != 0) != shift) return key(scan, static_cast<uint8_t>(c));
  return key(scan, 0);
}

// The separate cursor block sends the keypad's scan codes behind an E0h prefix.
bool is_grey_key(uint8_t scan) {
  return scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4C && scan != 0x4E;
}

uint16_t bios_key(uint8_t scan, bool extended, uint8_t flags) {
  if (extended) {
    if (scan == 0x1C) return main_key(scan, flags);                  // keypad Enter
    if (scan == 0x35) return (flags & (kAlt | kCtrl)) ? 0 : 0x352F;  // keypad /
    if (is_grey_key(scan)) return keypad_key(scan, true, flags);
    return 0;  // Print Screen, Ctrl+Break and the rest are not modelled
  }
  if (scan < 0x3A) return main_key(scan, flags);
  if ((scan >= 0x3B && scan <= 0x44) || scan == 0x57 || scan == 0x58) {
    return function_key(scan, flags);
  }
  if (scan >= 0x47 && scan <= 0x53) return keypad_key(scan, false, flags);
  return 0;
}

}  // namespace

Keyboard::Keyboard(Machine& m) : m_(m) {
  Memory& mem = m.memory();
  mem.write16(kHead, kBufferFirst);
  mem.write16(kTail, kBufferFirst);
  mem.write16(kBufferStart, kBufferFirst);
  mem.write16(kBufferEndPointer, kBufferEnd);
  mem.write8(kFlags3, 0x10);

  PortHandler h;
  h.ctx = this;
  h.in = [](void* keyboard, uint16_t port) -> uint8_t {
    Keyboard& k = *static_cast<Keyboard*>(keyboard);
    if (port == kStatusPort) return static_cast<uint8_t>(0x14 | (k.output_full_ ? 0x01 : 0));
    k.output_full_ = false;
    return k.data_;
  };
  // The ports change only when the host's keyboard sends, and the host delivers its input at
  // least every millisecond of virtual time: a polling loop may sleep that long between reads.
  h.stable_until = [](void* keyboard, uint16_t) {
    return static_cast<Keyboard*>(keyboard)->m_.now() + kMillisecond;
  };
  m.bus().map(kName, kDataPort, kDataPort, h);
  m.bus().map(kName, kStatusPort, kStatusPort, h);
  m.set_vector(kVector, {&bios_keyboard_isr, this});
}

Keyboard::~Keyboard() = default;

void Keyboard::send_scan_code(uint8_t code) {
  data_ = code;
  output_full_ = true;
  m_.pic().raise(1);
  m_.deliver_interrupts();
}

bool Keyboard::track_modifier(uint8_t scan, bool extended, bool release) {
  Memory& mem = m_.memory();
  uint8_t flags = mem.read8(kShiftFlags);
  uint8_t flags2 = mem.read8(kShiftFlags2);
  uint8_t flags3 = mem.read8(kFlags3);
  auto set = [release](uint8_t& reg, uint8_t bit) {
    reg = static_cast<uint8_t>(release ? reg & ~bit : reg | bit);
  };
  // Ctrl and Alt count as down while either key of the pair is.
  auto either = [&](uint8_t summary, uint8_t left, uint8_t right) {
    bool down = (flags2 & left) || (flags3 & right);
    flags = static_cast<uint8_t>((flags & ~summary) | (down ? summary : 0));
  };
  switch (scan) {
    case 0x2A:
    case 0x36:
      // E0h 2Ah/36h are the shifts the keyboard fakes around grey keys: nobody pressed them.
      if (!extended) set(flags, scan == 0x2A ? kLeftShift : kRightShift);
      break;
    case 0x1D:
      set(extended ? flags3 : flags2, extended ? 0x04 : 0x01);
      either(kCtrl, 0x01, 0x04);
      break;
    case 0x38:
      set(extended ? flags3 : flags2, extended ? 0x08 : 0x02);
      either(kAlt, 0x02, 0x08);
      break;
    case 0x3A:
    case 0x45:
    case 0x46: {
      if (extended) return scan != 0x46;  // E0h 46h is Ctrl+Break: not modelled
      uint8_t bit = scan == 0x3A ? kCapsLock : scan == 0x45 ? kNumLock : 0x10;
      // A lock toggles once per press, not on every typematic repeat.
      if (!release && !(flags2 & bit)) flags ^= bit;
      set(flags2, bit);
      break;
    }
    default:
      return false;
  }
  mem.write8(kShiftFlags, flags);
  mem.write8(kShiftFlags2, flags2);
  mem.write8(kFlags3, flags3);
  return true;
}

void Keyboard::handle(uint8_t code) {
  Memory& mem = m_.memory();
  uint8_t flags3 = mem.read8(kFlags3);
  if (code == 0xE0 || code == 0xE1) {
    mem.write8(kFlags3, static_cast<uint8_t>(flags3 | (code == 0xE0 ? kE0 : kE1)));
    return;
  }
  mem.write8(kFlags3, static_cast<uint8_t>(flags3 & ~(kE0 | kE1)));
  auto scan = static_cast<uint8_t>(code & 0x7F);
  if (flags3 & kE1) {
    // Pause sends E1h 1Dh 45h (and the releases the same way): the BIOS's pause state is not
    // modelled, the sequence is swallowed.
    if (scan == 0x1D) mem.write8(kFlags3, static_cast<uint8_t>(flags3 & ~kE0));
    return;
  }
  bool extended = (flags3 & kE0) != 0;
  if (track_modifier(scan, extended, (code & 0x80) != 0) || (code & 0x80)) return;
  if (uint16_t key = bios_key(scan, extended, mem.read8(kShiftFlags))) push(key);
}

void Keyboard::push(uint16_t key) {
  Memory& mem = m_.memory();
  uint16_t tail = mem.read16(kTail);
  auto next = static_cast<uint16_t>(tail + 2 == kBufferEnd ? kBufferFirst : tail + 2);
  if (next == mem.read16(kHead)) return;  // full: the key is lost
  mem.write16(0x400u + tail, key);
  mem.write16(kTail, next);
}

std::optional<uint16_t> Keyboard::bios_pop() {
  Memory& mem = m_.memory();
  uint16_t head = mem.read16(kHead);
  if (head == mem.read16(kTail)) return std::nullopt;
  uint16_t key = mem.read16(0x400u + head);
  mem.write16(kHead, static_cast<uint16_t>(head + 2 == kBufferEnd ? kBufferFirst : head + 2));
  return key;
}

// The BIOS's IRQ 1 handler: take the byte from the controller, translate it, acknowledge.
void Keyboard::bios_keyboard_isr(void* ctx) {
  auto& k = *static_cast<Keyboard*>(ctx);
  k.handle(k.m_.in8(kDataPort));
  k.m_.out8(0x20, 0x20);
}

}  // namespace plovika
