// The video BIOS services (int 10h) of the VGA: mode sets with their register tables and
// default colours, fonts, blinking, the cursor and teletype output. Their state lives where the
// BIOS keeps it: in the VGA's registers and in the BIOS data area at 0040:0000.
#include <algorithm>
#include <cstring>

#include "platform/font.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika {

namespace {

// BIOS data area fields.
constexpr uint32_t kBda = 0x400;
constexpr uint32_t kBdaMode = kBda + 0x49;
constexpr uint32_t kBdaColumns = kBda + 0x4A;      // word
constexpr uint32_t kBdaPageSize = kBda + 0x4C;     // word, bytes
constexpr uint32_t kBdaPageStart = kBda + 0x4E;    // word, bytes
constexpr uint32_t kBdaCursorPos = kBda + 0x50;    // 8 pages of (column, row)
constexpr uint32_t kBdaCursorShape = kBda + 0x60;  // end line, then start line
constexpr uint32_t kBdaActivePage = kBda + 0x62;
constexpr uint32_t kBdaCrtcPort = kBda + 0x63;     // word
constexpr uint32_t kBdaModeControl = kBda + 0x65;  // bit 5: blinking
constexpr uint32_t kBdaRowsMinus1 = kBda + 0x84;
constexpr uint32_t kBdaCharHeight = kBda + 0x85;  // word

constexpr int kPages = 8;

// CRTC registers 00h-18h of the two modes. The text cursor sits on the cell's last two lines.
constexpr uint8_t kCrtcText[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                   0x4F, 0x0E, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                   0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kCrtcGraphics[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                       0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x0E,
                                       0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
// Attribute controller registers 00h-14h: in text the 16 colours pick the EGA entries of the
// DAC (brown is entry 20, the bright colours 56-63); mode control 0Ch = blinking and line
// graphics (the ninth dot of C0h-DFh repeats the eighth).
constexpr uint8_t kAttributeText[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14,
                                        0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
                                        0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
constexpr uint8_t kAttributeGraphics[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                            0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                            0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00};
constexpr uint8_t kBlinkBit = 0x08;  // attribute mode control

using Dac = std::array<std::array<uint8_t, 3>, 256>;

// The EGA's 64 colours: index bits 0-2 are blue, green, red at 2/3, bits 3-5 the same at 1/3.
std::array<uint8_t, 3> ega_colour(int k) {
  auto level = [k](int hi, int lo) {
    return static_cast<uint8_t>(42 * ((k >> hi) & 1) + 21 * ((k >> lo) & 1));
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

// One run of 24 hues around the colour circle (blue, magenta, red, yellow, green, cyan) at the
// five levels from `l[0]` (the weakest component) to `l[4]` (the strongest).
void hue_run(Dac& dac, int first, const uint8_t (&l)[5]) {
  for (int i = 0; i < 24; ++i) {
    int phase = i / 4, step = i % 4;
    uint8_t up = l[step], down = l[4 - step], lo = l[0], hi = l[4];
    std::array<uint8_t, 3> c;
    // clang-format off
    switch (phase) {
      case 0: c = {up, lo, hi}; break;    // blue to magenta
      case 1: c = {hi, lo, down}; break;  // magenta to red
      case 2: c = {hi, up, lo}; break;    // red to yellow
      case 3: c = {down, hi, lo}; break;  // yellow to green
      case 4: c = {lo, hi, up}; break;    // green to cyan
      default: c = {lo, down, hi}; break; // cyan to blue
    }
    // clang-format on
    dac[first + i] = c;
  }
}

// The VGA BIOS's colours for mode 13h: the 16 text colours, 16 greys, 9 runs of hues (three
// saturations at three intensities) and 8 blacks.
Dac graphics_dac() {
  Dac dac{};
  for (int c = 0; c < 16; ++c) dac[c] = ega_colour(kAttributeText[c]);
  constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) dac[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  constexpr uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int run = 0; run < 9; ++run) hue_run(dac, 32 + 24 * run, kLevels[run]);
  return dac;
}

}  // namespace

void Vga::set_mode(uint8_t mode) {
  uint8_t number = mode & 0x7F;
  if (number != 0x03 && number != 0x13) return;
  mode_ = number;
  load_registers(number);
  bool text = text_mode();
  if (!(mode & 0x80)) {  // bit 7 keeps the memory
    if (text) {
      for (int cell = 0; cell < int(kTextMemorySize / 2); ++cell) {
        uint8_t* p = text_cell_memory(cell);
        p[0] = 0x20;
        p[1] = 0x07;
      }
    } else {
      std::memset(m_.memory().at(kFrameBuffer), 0, kFrameBufferSize);
    }
  }
  load_default_dac(number);
  Memory& mem = m_.memory();
  mem.write8(kBdaMode, number);
  mem.write16(kBdaColumns, text ? kTextColumns : 40);
  mem.write16(kBdaPageStart, 0);
  mem.write8(kBdaActivePage, 0);
  mem.write16(kBdaCrtcPort, 0x3D4);
  mem.write8(kBdaModeControl, text ? 0x29 : 0x09);
  for (int p = 0; p < kPages; ++p) mem.write16(kBdaCursorPos + 2 * p, 0);
  if (text) {
    load_font(&kFont8x16[0][0], 16, 0, 256);
    activate_cell_height(16);
  } else {
    mem.write16(kBdaPageSize, 64000);
    mem.write8(kBdaRowsMinus1, 24);
    mem.write16(kBdaCharHeight, 8);
  }
  put_cursor_location();
  rebase_timing();
}

void Vga::load_registers(uint8_t mode) {
  bool text = mode == 0x03;
  crtc_.fill(0);
  attribute_.fill(0);
  std::copy_n(text ? kCrtcText : kCrtcGraphics, 25, crtc_.begin());
  std::copy_n(text ? kAttributeText : kAttributeGraphics, 21, attribute_.begin());
  attribute_index_ = 0x20;  // palette address source on: the screen is enabled
  attribute_data_next_ = false;
  pel_mask_ = 0xFF;
}

void Vga::load_default_dac(uint8_t mode) {
  if (mode == 0x13) {
    dac_ = graphics_dac();
    return;
  }
  dac_ = {};
  for (int k = 0; k < 64; ++k) dac_[k] = ega_colour(k);
}

void Vga::load_font(const uint8_t* rows, uint8_t height, uint8_t first, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    auto& glyph = font_[(first + i) & 0xFF];
    glyph.fill(0);
    std::copy_n(rows + i * height, height, glyph.begin());
  }
}

// The text rows follow the character height: 400 lines of cells, the cursor on the last two.
void Vga::activate_cell_height(uint8_t height) {
  crtc_[0x09] = static_cast<uint8_t>((crtc_[0x09] & 0xE0) | (height - 1));
  crtc_[0x0A] = static_cast<uint8_t>(std::max(height - 2, 0));
  crtc_[0x0B] = static_cast<uint8_t>(height - 1);
  int rows = kDisplayLines / height;
  Memory& mem = m_.memory();
  mem.write8(kBdaRowsMinus1, static_cast<uint8_t>(rows - 1));
  mem.write16(kBdaCharHeight, height);
  mem.write16(kBdaPageSize, static_cast<uint16_t>(rows * kTextColumns * 2));
  mem.write8(kBdaCursorShape, crtc_[0x0B]);
  mem.write8(kBdaCursorShape + 1, crtc_[0x0A]);
}

void Vga::load_font_8x8() {
  if (!text_mode()) return;
  load_font(&kFont8x8[0][0], 8, 0, 256);
  activate_cell_height(8);
}

void Vga::load_user_chars(const uint8_t* rows, uint8_t height, uint8_t first, uint16_t count) {
  if (!text_mode() || height < 1 || height > 32) return;
  load_font(rows, height, first, std::min<uint16_t>(count, 256));
  activate_cell_height(height);
}

void Vga::set_blinking(bool on) {
  attribute_[0x10] = static_cast<uint8_t>(on ? attribute_[0x10] | kBlinkBit
                                             : attribute_[0x10] & ~kBlinkBit);
  uint8_t control = m_.memory().read8(kBdaModeControl);
  m_.memory().write8(kBdaModeControl, static_cast<uint8_t>(on ? control | 0x20 : control & ~0x20));
}

bool Vga::blinking() const { return attribute_[0x10] & kBlinkBit; }

void Vga::set_cursor(uint8_t page, uint8_t row, uint8_t col) {
  if (page >= kPages) return;
  m_.memory().write8(kBdaCursorPos + 2 * page, col);
  m_.memory().write8(kBdaCursorPos + 2 * page + 1, row);
  if (page == m_.memory().read8(kBdaActivePage)) put_cursor_location();
}

CursorPos Vga::cursor(uint8_t page) const {
  if (page >= kPages) return {};
  const Memory& mem = m_.memory();
  return {mem.read8(kBdaCursorPos + 2 * page + 1), mem.read8(kBdaCursorPos + 2 * page)};
}

// The CRTC draws the cursor at a cell address; a row below the screen is simply never reached.
void Vga::put_cursor_location() {
  CursorPos c = cursor(m_.memory().read8(kBdaActivePage));
  int columns = std::max<int>(m_.memory().read16(kBdaColumns), 1);
  int cell = m_.memory().read16(kBdaPageStart) / 2 + c.row * columns + c.col;
  crtc_[0x0E] = static_cast<uint8_t>(cell >> 8);
  crtc_[0x0F] = static_cast<uint8_t>(cell);
}

uint8_t* Vga::text_cell_memory(int cell) const {
  auto offset = static_cast<uint32_t>(2 * cell) & (kTextMemorySize - 1);
  return m_.memory().at(kTextMemory + offset);
}

void Vga::scroll_up(uint8_t attr) {
  int columns = std::max<int>(m_.memory().read16(kBdaColumns), 1);
  int cells = (m_.memory().read8(kBdaRowsMinus1) + 1) * columns;
  int page = m_.memory().read16(kBdaPageStart) / 2;
  for (int i = 0; i + columns < cells; ++i) {
    std::memcpy(text_cell_memory(page + i), text_cell_memory(page + i + columns), 2);
  }
  for (int i = cells - columns; i < cells; ++i) {
    uint8_t* p = text_cell_memory(page + i);
    p[0] = 0x20;
    p[1] = attr;
  }
}

void Vga::teletype(uint8_t c) {
  if (!text_mode()) return;
  Memory& mem = m_.memory();
  uint8_t page = mem.read8(kBdaActivePage);
  int columns = std::max<int>(mem.read16(kBdaColumns), 1);
  int rows = mem.read8(kBdaRowsMinus1) + 1;
  CursorPos pos = cursor(page);
  int row = pos.row, col = pos.col;
  int page_cell = mem.read16(kBdaPageStart) / 2;
  // clang-format off
  switch (c) {
    case 0x07: return;  // the bell has no speaker here
    case 0x08: col = std::max(col - 1, 0); break;
    case 0x0D: col = 0; break;
    case 0x0A: ++row; break;
    default:
      *text_cell_memory(page_cell + row * columns + col) = c;
      if (++col >= columns) {
        col = 0;
        ++row;
      }
      break;
  }
  // clang-format on
  if (row >= rows) {
    // The new bottom line takes the attribute of the cell the cursor stands on.
    row = rows - 1;
    scroll_up(text_cell_memory(page_cell + row * columns + col)[1]);
  }
  set_cursor(page, static_cast<uint8_t>(row), static_cast<uint8_t>(col));
}

int Vga::text_rows() const { return kDisplayLines / ((crtc_[0x09] & 0x1F) + 1); }

TextCell Vga::text_cell(int row, int col) const {
  const uint8_t* p = text_cell_memory(display_start() + row * kTextColumns + col);
  return {p[0], p[1]};
}

}  // namespace plovika
