// The keyboard controller and the BIOS keyboard handler: port 60h keeps the last byte, the key
// buffer fills only while IRQ 1 is open, scan codes become BIOS key words, DOS reads them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace plovika {
namespace {

// Sends the codes one at a time with a millisecond of machine time after each, so that with IRQ 1
// open a code can be handled before the next one replaces it in the port.
void send(Machine& m, std::initializer_list<uint8_t> codes) {
  for (uint8_t c : codes) {
    m.keyboard().send_scan_code(c);
    m.advance(kMillisecond);
  }
}

// Pops until the buffer is empty, so the words come back oldest first and a second call returns
// only keys typed since.
std::vector<uint16_t> drain_buffer(Machine& m) {
  std::vector<uint16_t> keys;
  while (auto k = m.keyboard().bios_pop()) keys.push_back(*k);
  return keys;
}

TEST(Keyboard, MaskedIrq1LeavesTheCodeInThePortAndTheBufferEmpty) {
  Machine m;
  // Sets bit 1, the mask bit of IRQ 1, and keeps the other lines as they were.
  m.out8(0x21, m.pic().master_mask() | 0x02);
  send(m, {0x1E, 0x9E, 0x30});  // a pressed and released, then b pressed
  // Bit 0 of port 64h says that a byte is waiting unread in port 60h; reading the byte clears the
  // bit but not the byte.
  EXPECT_EQ(m.in8(0x64) & 0x01, 0x01);
  EXPECT_EQ(m.in8(0x60), 0x30);
  EXPECT_EQ(m.in8(0x60), 0x30) << "reading does not remove the code";
  EXPECT_EQ(m.in8(0x64) & 0x01, 0x00);
  EXPECT_FALSE(m.keyboard().bios_pop());
  // The request waited; opening the line runs the handler once, on what the port holds now.
  m.out8(0x21, m.pic().master_mask() & ~0x02);
  EXPECT_EQ(drain_buffer(m), (std::vector<uint16_t>{0x3062}));
}

TEST(Keyboard, ScanCodesBecomeBiosKeyWords) {
  struct Case {
    const char* name;
    // Raw bytes in sending order: a release is the press code with bit 7 set (1Eh down, 9Eh up),
    // and E0h or E1h is a prefix.
    std::vector<uint8_t> codes;
    // The low byte is the character, or 0 if there is none, and the high byte is usually the scan
    // code: 1E61h is 1Eh with 'a'. Some combinations have their own high byte, such as 78h for
    // Alt+1.
    std::vector<uint16_t> keys;
  } cases[] = {
      {"Esc", {0x01, 0x81}, {0x011B}},
      {"Enter", {0x1C, 0x9C}, {0x1C0D}},
      {"Space", {0x39, 0xB9}, {0x3920}},
      {"Tab", {0x0F, 0x8F}, {0x0F09}},
      {"Shift+Tab", {0x2A, 0x0F, 0x8F, 0xAA}, {0x0F00}},
      {"Backspace", {0x0E, 0x8E}, {0x0E08}},
      {"a, Shift+a, a", {0x1E, 0x9E, 0x36, 0x1E, 0x9E, 0xB6, 0x1E}, {0x1E61, 0x1E41, 0x1E61}},
      {"1 and !", {0x02, 0x82, 0x2A, 0x02, 0x82, 0xAA}, {0x0231, 0x0221}},
      {"Caps Lock inverts Shift on letters only",
       {0x3A, 0xBA, 0x1E, 0x2A, 0x1E, 0x02, 0xAA},
       {0x1E41, 0x1E61, 0x0221}},
      {"Caps Lock held does not toggle twice", {0x3A, 0x3A, 0xBA, 0x1E}, {0x1E41}},
      {"Ctrl+C, Alt+X, Alt+1",
       {0x1D, 0x2E, 0x9D, 0x38, 0x2D, 0x02, 0xB8},
       {0x2E03, 0x2D00, 0x7800}},
      {"right Ctrl", {0xE0, 0x1D, 0x2E, 0xE0, 0x9D, 0x2E}, {0x2E03, 0x2E63}},
      {"F1, Shift+F1, F12", {0x3B, 0x2A, 0x3B, 0xAA, 0x58}, {0x3B00, 0x5400, 0x8600}},
      {"grey cursor keys",
       {0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x4B, 0xE0, 0x4D, 0xE0, 0x50},
       {0x4800, 0x4B00, 0x4D00, 0x5000}},
      {"faked shifts around a grey key are no shift",
       {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA, 0x1E},
       {0x4800, 0x1E61}},
      {"keypad with and without Num Lock",
       {0x48, 0xC8, 0x45, 0xC5, 0x48, 0x4A},
       {0x4800, 0x4838, 0x4A2D}},
      {"keypad Enter and /", {0xE0, 0x1C, 0xE0, 0x35}, {0x1C0D, 0x352F}},
      {"Pause is swallowed", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {0x1E61}},
  };
  for (const Case& c : cases) {
    // A new machine for each case, since some cases end with Caps Lock or Num Lock still on.
    Machine m;
    for (uint8_t code : c.codes) m.keyboard().send_scan_code(code);
    EXPECT_EQ(drain_buffer(m), c.keys) << c.name;
  }
}

TEST(Keyboard, FullBufferDropsKeys) {
  Machine m;
  // Repeated presses without a release each count as a key, as when a key is held down; the last
  // five of the twenty find no room.
  for (int i = 0; i < 20; ++i) send(m, {0x1E});
  EXPECT_EQ(drain_buffer(m).size(), 15u) << "sixteen slots, one always free";
  send(m, {0x30});
  EXPECT_EQ(drain_buffer(m), (std::vector<uint16_t>{0x3062})) << "room again once read";
}

TEST(Keyboard, DosReadsExtendedKeysAsZeroThenScanCode) {
  Machine m;
  send(m, {0xE0, 0x50, 0xE0, 0xD0, 0x1E, 0x3B});
  std::vector<int> read;
  // Three keys take five reads: 5000h gives 0 then 50h, 1E61h gives just 'a', and 3B00h gives 0
  // then 3Bh. The release of the cursor key adds nothing.
  for (int i = 0; i < 5; ++i) read.push_back(m.dos().read_key());
  EXPECT_EQ(read, (std::vector<int>{0, 0x50, 'a', 0, 0x3B}));
}

}  // namespace
}  // namespace plovika
