// The VGA's pictures: what the monitor shows for a frame, from memory, the attribute
// controller, the DAC and the character generator.
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika {

namespace {
constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;
constexpr int kCellWidth = 9;  // the ninth dot is background or, for line graphics, the eighth
constexpr int kTextWidth = Vga::kTextColumns * kCellWidth;
// Blink rates in frames: characters change every 16 frames, the cursor every 8.
constexpr int kCharBlinkShift = 4;
constexpr int kCursorBlinkShift = 3;

void resize(Picture& out, int width, int height) {
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
}

void write_pixel(Picture& out, size_t pixel, Rgb c) {
  out.rgb[3 * pixel] = c.r;
  out.rgb[3 * pixel + 1] = c.g;
  out.rgb[3 * pixel + 2] = c.b;
}
}  // namespace

void Vga::render(Picture& out) const { render_shown(shown_, out); }

void Vga::render_current(Picture& out) const {
  render_shown({display_start(), preset_row_scan(), retraces_}, out);
}

void Vga::render_shown(const Shown& s, Picture& out) const {
  if (text_mode()) {
    render_text(s, out);
  } else {
    render_graphics(s, out);
  }
}

Rgb Vga::dac_rgb(uint8_t index) const {
  const auto& c = dac_[index & pel_mask_];
  return {scale6_to_8(c[0]), scale6_to_8(c[1]), scale6_to_8(c[2])};
}

// The attribute controller turns a 4-bit colour into a DAC index: its palette register gives
// bits 5-0 and the colour select register bits 7-6 (or bits 7-4 when mode control bit 7 is set).
uint8_t Vga::dac_index_of(int colour) const {
  uint8_t pal = attribute_[colour & 0x0F];
  uint8_t select = attribute_[0x14];
  if (attribute_[0x10] & 0x80) return static_cast<uint8_t>((pal & 0x0F) | (select & 0x0F) << 4);
  return static_cast<uint8_t>((pal & 0x3F) | (select & 0x0C) << 4);
}

Rgb Vga::text_colour(int colour) const { return dac_rgb(dac_index_of(colour)); }

// Mode 13h: one byte per pixel from the display start, straight into the DAC.
void Vga::render_graphics(const Shown& s, Picture& out) const {
  resize(out, kGraphicsWidth, kGraphicsHeight);
  Rgb colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = dac_rgb(static_cast<uint8_t>(i));
  const uint8_t* fb = m_.memory().at(kFrameBuffer);
  uint8_t* rgb = out.rgb.data();  // a window shows this 70 times a second: no per-pixel indexing
  for (uint32_t i = 0; i < kGraphicsWidth * kGraphicsHeight; ++i, rgb += 3) {
    const Rgb c = colours[fb[(s.start + i) & 0xFFFF]];
    rgb[0] = c.r;
    rgb[1] = c.g;
    rgb[2] = c.b;
  }
}

// Text: 400 scan lines of 9-dot cells. The preset row scan skips lines of the first row; the
// rows after it follow one another from the display start, wrapping through text memory.
void Vga::render_text(const Shown& s, Picture& out) const {
  resize(out, kTextWidth, kDisplayLines);
  Rgb colours[16];
  for (int c = 0; c < 16; ++c) colours[c] = text_colour(c);
  int height = (crtc_[0x09] & 0x1F) + 1;
  bool blink = blinking();
  bool blink_shown = ((s.retrace >> kCharBlinkShift) & 1) == 0;
  bool line_graphics = attribute_[0x10] & 0x04;
  int cursor_cell = (crtc_[0x0E] << 8 | crtc_[0x0F]) & (kTextMemorySize / 2 - 1);
  int cursor_first = crtc_[0x0A] & 0x1F, cursor_last = crtc_[0x0B] & 0x1F;
  bool cursor_on = !(crtc_[0x0A] & 0x20) && ((s.retrace >> kCursorBlinkShift) & 1) == 0;
  for (int y = 0; y < kDisplayLines; ++y) {
    int v = y + s.preset, row = v / height, line = v % height;
    for (int col = 0; col < kTextColumns; ++col) {
      int cell = (s.start + row * kTextColumns + col) & (kTextMemorySize / 2 - 1);
      const uint8_t* p = text_cell_memory(cell);
      uint8_t ch = p[0], attr = p[1];
      int fg = attr & 0x0F, bg = blink ? (attr >> 4) & 0x07 : attr >> 4;
      uint8_t bits = font_[ch][line];
      if (blink && (attr & 0x80) && !blink_shown) bits = 0;
      if (cursor_on && cell == cursor_cell && line >= cursor_first && line <= cursor_last) {
        bits = 0xFF;
      }
      bool ninth = line_graphics && ch >= 0xC0 && ch <= 0xDF && (bits & 1);
      size_t pixel = static_cast<size_t>(y) * kTextWidth + col * kCellWidth;
      for (int x = 0; x < 8; ++x)
        write_pixel(out, pixel + x, colours[(bits >> (7 - x)) & 1 ? fg : bg]);
      write_pixel(out, pixel + 8, colours[ninth ? fg : bg]);
    }
  }
}

}  // namespace plovika
