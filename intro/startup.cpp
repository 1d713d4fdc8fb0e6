#include "intro/startup.h"

#include <string>

#include "platform/dos.h"
#include "platform/machine.h"

namespace plovika::intro {

namespace {
constexpr uint16_t kRoundsPerUnit = 1191;
// Four empty counting steps and a compare per round on a 386 at 25 MHz: about 0.8 us a round.
constexpr Time kRoundTime = 800 * kNanosecond;
constexpr uint16_t kEightyEightySixFlags = 0xF000;
}  // namespace

void write_banner(Machine& m) {
  Dos& dos = m.dos();
  dos.write("\r\n");
  dos.write("A Velmora/Ostrevan Production\r\n");
  dos.write(std::string(33, '~') + "\r\n");
  dos.write("\r\n");
}

void check_processor(Machine& m) {
  Dos& dos = m.dos();
  // Clear FLAGS and read it back: an 8086-class processor keeps bits 12 to 15 set.
  if ((m.flags_after_clear() & kEightyEightySixFlags) != kEightyEightySixFlags) {
    dos.write("\xF0 386+ Processor Detected\r\n");
    return;
  }
  dos.write("FATAL : You need a 386+ to run this!\r\n");
  dos.write("Try to run anyways (y/N) : ");
  uint8_t key = dos.read_key();
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
  dos.write(std::string(1, static_cast<char>(key)) + "\r\n");
  if (key != 'Y') dos.exit(0);
  dos.write("OK..... it's your computer!\r\n");
}

bool has_setup_switch(std::span<const uint8_t> tail) {
  if (tail.empty()) return false;
  size_t length = std::min<size_t>(tail[0], tail.size() - 1);
  for (size_t i = 1; i + 1 <= length; ++i) {
    uint8_t a = tail[i];
    uint8_t b = tail[i + 1];
    if ((a == '-' || a == '/') && (b == 's' || b == 'S')) return true;
  }
  return false;
}

void BusyDelay(Machine& m, uint16_t units) {
  m.advance(static_cast<Time>(units) * kRoundsPerUnit * kRoundTime);
}

}  // namespace plovika::intro
