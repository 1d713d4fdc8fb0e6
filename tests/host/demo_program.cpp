/*
 * Runs in one straight pass: pixels and text cells are written directly into the machine's memory,
 * while colours, retrace and keyboard go through its ports. Each screen mode is set before its
 * memory is filled. The wait for Esc and the closing pause both step by retraces.
 */
#include "tests/host/demo_program.h"

#include <charconv>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika::demo {

namespace {

constexpr int kWidth = 320;
constexpr int kTextFrames = 70;  // the text screen stays a second before the program ends

// Returns as a retrace ends; called in the middle of one, it returns at that one's end.
void WaitRetrace(Machine& m) {
  while (!(m.in8(0x3DA) & Vga::kStatusRetrace)) {
  }
  while (m.in8(0x3DA) & Vga::kStatusRetrace) {
  }
}

void SetColour(Machine& m, uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  m.out8(0x3C8, index);
  m.out8(0x3C9, r);
  m.out8(0x3C9, g);
  m.out8(0x3C9, b);
}

// Edges are inclusive, hence the + 1: columns 0 to 159 fill 160 bytes a row.
void Box(Machine& m, int top, int left, int bottom, int right, uint8_t colour) {
  uint8_t* fb = m.memory().at(Vga::kFrameBuffer);
  for (int y = top; y <= bottom; ++y) std::memset(fb + y * kWidth + left, colour, right - left + 1);
}

void WaitForEsc(Machine& m) {
  while (m.in8(0x60) != 0x01) WaitRetrace(m);
}

void TextLine(Machine& m, int row, const char* text, uint8_t attribute) {
  uint8_t* cells = m.memory().at(Vga::kTextMemory);
  for (int col = 0; text[col]; ++col) {
    cells[2 * (row * 80 + col)] = static_cast<uint8_t>(text[col]);
    cells[2 * (row * 80 + col) + 1] = attribute;
  }
}

// Text that doesn't start with a number leaves the status 0; from_chars skips no leading spaces.
int RequestedStatus(const Machine& m) {
  const std::string& line = m.config().command_line;
  int status = 0;
  std::from_chars(line.data(), line.data() + line.size(), status);
  return status;
}

}  // namespace

void DemoProgram(Machine& m) {
  m.dos().write("demo\r\n");
  m.vga().set_mode(0x13);
  SetColour(m, 1, 63, 0, 0);
  SetColour(m, 2, 0, 63, 0);
  SetColour(m, 3, 0, 0, 63);
  Box(m, 0, 0, 99, 159, 1);
  Box(m, 100, 160, 199, 319, 2);
  WaitRetrace(m);
  // Pixels hold colour indexes, so the red box turns yellow without being redrawn.
  SetColour(m, 1, 63, 63, 0);
  Box(m, 50, 80, 149, 239, 3);
  WaitForEsc(m);
  m.vga().set_mode(0x03);
  TextLine(m, 0, "Hello", 0x1E);  // yellow on blue
  TextLine(m, 1, "plain", 0x07);
  m.vga().set_cursor(0, 2, 0);
  for (int frame = 0; frame < kTextFrames; ++frame) WaitRetrace(m);
  if (int status = RequestedStatus(m)) m.dos().exit(status);
}

}  // namespace plovika::demo
