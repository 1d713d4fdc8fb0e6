// The preview mode: what the screens will look like, for a person to judge. Mode 13h
// composites under the intro's palettes (the pictures at their places, a line of the scroll
// text, a fire burnt in for a while), the title enlarged, the font as a grid, the palette as
// swatches and the end screen drawn with a console font.
#include <cstring>
#include <iostream>
#include <vector>

#include "intro/palette_a.h"
#include "platform/cp437.h"
#include "tools/artgen/end_screen.h"
#include "tools/artgen/font.h"
#include "tools/artgen/modes.h"
#include "tools/artgen/png_out.h"
#include "tools/artgen/scroll_text.h"
#include "tools/psf/psf_font.h"

namespace plovika::artgen {

namespace {

// Needed by the end screen preview alone, which preview_all runs last, after the other pictures
// are written.
constexpr char kConsoleFont[] = "/usr/share/consolefonts/FullGreek-VGA16.psf.gz";

// The place is given as row then column, the reverse of at(x, y). Every pixel is copied, entry 0
// too, and nothing is clipped here, so the picture must fit.
void blit(Canvas& screen, const Canvas& pic, int row, int column) {
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) screen.at(column + x, row + y) = pic.at(x, y);
  }
}

// A fire like the intro's, burnt in for a number of frames so the palette shows as it will.
void burn_fire(Canvas& screen, int frames) {
  // 54 rows of 160 cells; row 53, from cell 8480 on, takes the sparks, and rows 51 to 53 are not
  // drawn.
  std::vector<int> cur(54 * 160, 0);
  std::vector<int> prev(cur.size());
  // A fixed seed gives the same fire on every run, so previews can be compared.
  uint32_t seed = 12345;
  auto random = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int f = 0; f < frames; ++f) {
    uint32_t sparks = random(20) + 66;
    for (uint32_t i = 0; i < sparks; ++i) cur[8480 + random(160)] = 205;
    // Every cell is worked out from the frame before. Clearing cur also drops the sparks, as the
    // loop below does not reach their row.
    prev = cur;
    std::fill(cur.begin(), cur.end(), 0);
    auto at = [&](int p) { return p >= 0 && p < 8640 ? prev[p] : 0; };
    for (int p = 8479; p >= 0; --p) {
      // The weights add up to 8, so the shift yields an average, and the 1 taken off cools it:
      // five neighbours at 205 give 1640 >> 3 = 205, then 204, while a single spark directly below
      // gives 51, then 50.
      int v = (at(p - 1) + at(p + 1) + 2 * (at(p + 159) + at(p + 160) + at(p + 161))) >> 3;
      cur[p] = v > 0 ? v - 1 : 0;
    }
  }
  for (int r = 0; r <= 50; ++r) {
    for (int c = 0; c < 160; ++c) {
      auto v = static_cast<uint8_t>(cur[160 * r + c]);
      // Two copies side by side: this one starts in the right half of screen row 149, the other in
      // the left half of row 150. At r = 50 the left copy would begin at 64000, past the last
      // displayed row, and is left out.
      int a = 47840 + 320 * r + c;
      int b = 48000 + 320 * r + c;
      if (a < 64000) screen.pixels[a] = v;
      if (b < 64000) screen.pixels[b] = v;
    }
  }
}

void draw_scroll_line(Canvas& screen, const Canvas& font,
                      const std::array<uint8_t, kScrollLength>& text, int first, int row) {
  for (int i = 0; i < 20; ++i) {
    uint8_t code = text[first + i];
    // FFh is no glyph number: it would point at column 4080 of a font 768 wide.
    if (code == kBlankCode) continue;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) screen.at(16 * i + x, row + y) = font.at(16 * code + x, y);
    }
  }
}

void preview_screen(const std::string& pics, const std::string& text, const std::string& out) {
  Canvas screen(320, 200);
  screen.pixels.resize(65536, 0);  // the frame buffer goes on past the displayed rows
  Canvas font = read_png(pics + "/font.png");
  auto codes = read_scroll_text(text + "/scroll.txt");
  blit(screen, read_png(pics + "/caption_b.png"), 15, 83);
  blit(screen, read_png(pics + "/logo.png"), 30, 36);
  blit(screen, read_png(pics + "/caption_a.png"), 76, 18);
  draw_scroll_line(screen, font, codes, 0, 116);
  burn_fire(screen, 120);
  // Back to the 320 x 200 pixels of the canvas's own size before it is written.
  screen.pixels.resize(64000);
  std::vector<uint8_t> b(intro::kPaletteB.begin(), intro::kPaletteB.end());
  write_png(out + "/screen.png", screen, b, 3);
  write_png(out + "/logo.png", read_png(pics + "/logo.png"), b, 5);
  write_png(out + "/captions.png", read_png(pics + "/caption_a.png"), b, 4);
  write_png(out + "/caption-b.png", read_png(pics + "/caption_b.png"), b, 6);
  for (int part = 0; part < 4; ++part) {
    Canvas lines(320, 20 * 9);
    for (int l = 0; l < 9; ++l) {
      int first = (part * 9 + l) * 20;
      if (first + 20 > kScrollLength) break;
      draw_scroll_line(lines, font, codes, first, 20 * l + 2);
    }
    write_png(out + "/scroll-" + std::to_string(part) + ".png", lines, b, 2);
  }
}

void preview_font(const std::string& pics, const std::string& out) {
  Canvas font = read_png(pics + "/font.png");
  Canvas grid(8 * 18, 6 * 18);
  // Cells of 18 leave a border of one pixel round each glyph: code 47 goes to column 7, row 5,
  // with its corner at (127, 91).
  for (int g = 0; g < kGlyphCount; ++g) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x)
        grid.at(18 * (g % 8) + 1 + x, 18 * (g / 8) + 1 + y) = font.at(16 * g + x, y);
    }
  }
  std::vector<uint8_t> a(intro::kPaletteA.begin(), intro::kPaletteA.end());
  write_png(out + "/font-grid.png", grid, a, 5);
  Canvas swatches(16 * 12, 16 * 12);
  for (int i = 0; i < 256; ++i) {
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 11; ++x)
        swatches.at(12 * (i % 16) + x, 12 * (i / 16) + y) = static_cast<uint8_t>(i);
    }
  }
  write_png(out + "/palette-a.png", swatches, a, 3);
}

void preview_title(const std::string& pics, const std::string& out) {
  std::vector<uint8_t> palette;
  Canvas title = read_png(pics + "/title.png", &palette);
  write_png(out + "/title.png", title, palette, 3);
}

void preview_end_screen(const std::string& text, const std::string& out) {
  EndScreen screen = read_end_screen(text);
  tools::PsfFont font = tools::read_psf_font(kConsoleFont);
  static constexpr uint8_t kTextColours[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::vector<uint8_t> palette(768, 0);
  std::memcpy(palette.data(), kTextColours, sizeof kTextColours);
  Canvas page(80 * 9, 25 * 16);
  for (int cell = 0; cell < 80 * 25; ++cell) {
    uint8_t ch = screen[2 * cell];
    uint8_t attr = screen[2 * cell + 1];
    const std::vector<uint8_t>* glyph = font.find(cp437_to_unicode(ch));
    if (!glyph) glyph = font.find(U'?');
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 9; ++x) {
        // The ninth column repeats the eighth for the line-drawing characters, as the VGA does.
        int gx = x < 8 ? x : (ch >= 0xC0 && ch <= 0xDF ? 7 : -1);
        // A gx of -1 leaves the ninth column in the background colour. Bit 7 is the leftmost
        // pixel, and rows below the end of a shorter font stay background too.
        bool on = gx >= 0 && y < font.height && ((*glyph)[y] >> (7 - gx)) & 1;
        // Attribute 1Eh gives text colour 14 on background 1.
        page.at(9 * (cell % 80) + x, 16 * (cell / 80) + y) = on ? (attr & 15) : (attr >> 4);
      }
    }
  }
  write_png(out + "/endscreen.png", page, palette);
}

}  // namespace

int preview_all(const std::string& pictures_dir, const std::string& text_dir,
                const std::string& out_dir) {
  preview_title(pictures_dir, out_dir);
  preview_font(pictures_dir, out_dir);
  preview_screen(pictures_dir, text_dir, out_dir);
  preview_end_screen(text_dir, out_dir);
  std::cerr << "artgen: previews in " << out_dir << "\n";
  return 0;
}

}  // namespace plovika::artgen
