#include "intro/end_screen.h"

#include <cstring>

#include "intro/retrace.h"
#include "intro/video_memory.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika::intro {

namespace {
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint8_t kPresetRowScan = 0x08;
constexpr uint8_t kStartHigh = 0x0C;
constexpr uint8_t kStartLow = 0x0D;
constexpr uint32_t kBiosColumns = linear(0x0040, 0x004A);
constexpr uint32_t kBiosCharacterHeight = linear(0x0040, 0x0085);
constexpr uint16_t kDefaultCharacterHeight = 16;
constexpr uint32_t kBackPage = kTextMemoryBase + kEndScreenBytes;

// Index and value in one 16-bit write, the index in the low byte.
void write_crtc(Machine& m, uint8_t index, uint8_t value) {
  m.out16(kCrtcIndex, static_cast<uint16_t>(index | value << 8));
}

uint8_t read_crtc(Machine& m, uint8_t index) {
  m.out8(kCrtcIndex, index);
  return m.in8(kCrtcData);
}

void write_display_start(Machine& m, uint16_t start) {
  write_crtc(m, kStartLow, static_cast<uint8_t>(start));
  write_crtc(m, kStartHigh, static_cast<uint8_t>(start >> 8));
}
}  // namespace

void SmoothScroll(Machine& m, uint16_t target) {
  auto base = static_cast<uint16_t>(read_crtc(m, kStartHigh) << 8 | read_crtc(m, kStartLow));
  uint16_t height = m.memory().read16(kBiosCharacterHeight);
  // A character height of 0 in the BIOS data would divide by zero; take the mode's 16.
  if (height == 0) height = kDefaultCharacterHeight;
  uint16_t columns = m.memory().read16(kBiosColumns);
  // Counted wider than 16 bits so a target near 65,535 cannot wrap the position and scroll
  // for ever.
  uint32_t pos = 0;
  while (pos <= target) {
    uint32_t rows = pos / height;
    uint32_t lines = pos % height;
    write_display_start(m, static_cast<uint16_t>(base + rows * columns));
    WaitRetrace(m);
    write_crtc(m, kPresetRowScan, static_cast<uint8_t>(lines));
    pos += ((target - pos) >> 5) + 1;
  }
}

void ShowEndScreen(Machine& m, TailStream& tail) {
  tail.read_to_memory(kBackPage, kEndScreenBytes);
  tail.close();
  SmoothScroll(m, kEndScreenScanLines);
  std::memmove(m.memory().at(kTextMemoryBase), m.memory().at(kBackPage), kEndScreenBytes);
  m.vga().set_cursor(0, kEndCursorRow, 0);
  write_crtc(m, kStartHigh, 0);
  write_crtc(m, kStartLow, 0);
}

}  // namespace plovika::intro
