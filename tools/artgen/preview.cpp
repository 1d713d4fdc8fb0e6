// The preview mode: what the screens will look like, for a person to judge. Mode 13h
// composites under the intro's palettes (the pictures at their places, a line of the scroll
// text, a fire burnt in for a while), the title enlarged, the font as a grid, the palette as
// swatches and the end screen drawn with a console font.
#include <zlib.h>

#include <cstring>
#include <iostream>
#include <map>
#include <stdexcept>
#include <vector>

#include "intro/palette_a.h"
#include "platform/cp437.h"
#include "tools/artgen/end_screen.h"
#include "tools/artgen/font.h"
#include "tools/artgen/modes.h"
#include "tools/artgen/png_out.h"
#include "tools/artgen/scroll_text.h"

namespace plovika::artgen {

namespace {

constexpr char kConsoleFont[] = "/usr/share/consolefonts/FullGreek-VGA16.psf.gz";

void Blit(Canvas& screen, const Canvas& pic, int row, int column) {
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) screen.at(column + x, row + y) = pic.at(x, y);
  }
}

// A fire like the intro's, burnt in for a number of frames so the palette shows as it will.
void BurnFire(Canvas& screen, int frames) {
  std::vector<int> cur(54 * 160, 0);
  std::vector<int> prev(cur.size());
  uint32_t seed = 12345;
  auto random = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int f = 0; f < frames; ++f) {
    uint32_t sparks = random(20) + 66;
    for (uint32_t i = 0; i < sparks; ++i) cur[8480 + random(160)] = 205;
    prev = cur;
    std::fill(cur.begin(), cur.end(), 0);
    auto at = [&](int p) { return p >= 0 && p < 8640 ? prev[p] : 0; };
    for (int p = 8479; p >= 0; --p) {
      int v = (at(p - 1) + at(p + 1) + 2 * (at(p + 159) + at(p + 160) + at(p + 161))) >> 3;
      cur[p] = v > 0 ? v - 1 : 0;
    }
  }
  for (int r = 0; r <= 50; ++r) {
    for (int c = 0; c < 160; ++c) {
      auto v = static_cast<uint8_t>(cur[160 * r + c]);
      int a = 47840 + 320 * r + c;
      int b = 48000 + 320 * r + c;
      if (a < 64000) screen.pixels[a] = v;
      if (b < 64000) screen.pixels[b] = v;
    }
  }
}

void DrawScrollLine(Canvas& screen, const Canvas& font, const std::array<uint8_t, kScrollLength>& text,
                    int first, int row) {
  for (int i = 0; i < 20; ++i) {
    uint8_t code = text[first + i];
    if (code == kBlankCode) continue;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) screen.at(16 * i + x, row + y) = font.at(16 * code + x, y);
    }
  }
}

void PreviewScreen(const std::string& pics, const std::string& text, const std::string& out) {
  Canvas screen(320, 200);
  screen.pixels.resize(65536, 0);  // the frame buffer goes on past the displayed rows
  Canvas font = ReadPng(pics + "/font.png");
  auto codes = ReadScrollText(text + "/scroll.txt");
  Blit(screen, ReadPng(pics + "/caption_b.png"), 15, 83);
  Blit(screen, ReadPng(pics + "/logo.png"), 30, 36);
  Blit(screen, ReadPng(pics + "/caption_a.png"), 76, 18);
  DrawScrollLine(screen, font, codes, 0, 116);
  BurnFire(screen, 120);
  screen.pixels.resize(64000);
  std::vector<uint8_t> b(intro::kPaletteB.begin(), intro::kPaletteB.end());
  WritePng(out + "/screen.png", screen, b, 3);
  WritePng(out + "/logo.png", ReadPng(pics + "/logo.png"), b, 5);
  WritePng(out + "/captions.png", ReadPng(pics + "/caption_a.png"), b, 4);
  WritePng(out + "/caption-b.png", ReadPng(pics + "/caption_b.png"), b, 6);
  for (int part = 0; part < 4; ++part) {
    Canvas lines(320, 20 * 9);
    for (int l = 0; l < 9; ++l) {
      int first = (part * 9 + l) * 20;
      if (first + 20 > kScrollLength) break;
      DrawScrollLine(lines, font, codes, first, 20 * l + 2);
    }
    WritePng(out + "/scroll-" + std::to_string(part) + ".png", lines, b, 2);
  }
}

void PreviewFont(const std::string& pics, const std::string& out) {
  Canvas font = ReadPng(pics + "/font.png");
  Canvas grid(8 * 18, 6 * 18);
  for (int g = 0; g < kGlyphCount; ++g) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) grid.at(18 * (g % 8) + 1 + x, 18 * (g / 8) + 1 + y) = font.at(16 * g + x, y);
    }
  }
  std::vector<uint8_t> a(intro::kPaletteA.begin(), intro::kPaletteA.end());
  WritePng(out + "/font-grid.png", grid, a, 5);
  Canvas swatches(16 * 12, 16 * 12);
  for (int i = 0; i < 256; ++i) {
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 11; ++x) swatches.at(12 * (i % 16) + x, 12 * (i / 16) + y) = static_cast<uint8_t>(i);
    }
  }
  WritePng(out + "/palette-a.png", swatches, a, 3);
}

void PreviewTitle(const std::string& pics, const std::string& out) {
  std::vector<uint8_t> palette;
  Canvas title = ReadPng(pics + "/title.png", &palette);
  WritePng(out + "/title.png", title, palette, 3);
}

// A PSF console font (version 1 or 2, gzipped) with its Unicode table.
struct ConsoleFont {
  int width = 8, height = 16;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, int> index;
  int bytes_per_glyph = 16;
};

ConsoleFont LoadConsoleFont(const char* path) {
  gzFile f = gzopen(path, "rb");
  if (!f) throw std::runtime_error(std::string(path) + ": cannot open");
  std::vector<uint8_t> d;
  uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) d.insert(d.end(), buf, buf + n);
  gzclose(f);
  ConsoleFont font;
  size_t count = 0;
  size_t table = 0;
  bool psf2 = d.size() > 32 && d[0] == 0x72 && d[1] == 0xB5;
  auto u32 = [&](size_t o) { return d[o] | d[o + 1] << 8 | d[o + 2] << 16 | static_cast<uint32_t>(d[o + 3]) << 24; };
  if (psf2) {
    size_t header = u32(8);
    count = u32(16);
    font.bytes_per_glyph = static_cast<int>(u32(20));
    font.height = static_cast<int>(u32(24));
    font.width = static_cast<int>(u32(28));
    font.glyphs.assign(d.begin() + header, d.begin() + header + count * font.bytes_per_glyph);
    table = header + count * font.bytes_per_glyph;
    size_t g = 0;
    for (size_t i = table; i < d.size() && g < count;) {
      if (d[i] == 0xFF) { ++g; ++i; continue; }
      if (d[i] == 0xFE) { while (i < d.size() && d[i] != 0xFF) ++i; continue; }
      uint8_t b = d[i];
      int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : 3;
      char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (d[i + k] & 0x3F);
      font.index.emplace(cp, static_cast<int>(g));
      i += static_cast<size_t>(extra) + 1;
    }
  } else {
    count = (d[2] & 1) ? 512 : 256;
    font.height = d[3];
    font.bytes_per_glyph = d[3];
    font.glyphs.assign(d.begin() + 4, d.begin() + 4 + count * font.height);
    size_t g = 0;
    for (size_t i = 4 + count * font.height; i + 1 < d.size() && g < count; i += 2) {
      char32_t cp = d[i] | d[i + 1] << 8;
      if (cp == 0xFFFF) { ++g; continue; }
      if (cp == 0xFFFE) continue;
      font.index.emplace(cp, static_cast<int>(g));
    }
  }
  return font;
}

void PreviewEndScreen(const std::string& text, const std::string& out) {
  EndScreen screen = ReadEndScreen(text);
  ConsoleFont font = LoadConsoleFont(kConsoleFont);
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
    auto it = font.index.find(Cp437ToUnicode(ch));
    if (it == font.index.end()) it = font.index.find(U'?');
    const uint8_t* glyph = &font.glyphs[static_cast<size_t>(it->second) * font.bytes_per_glyph];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 9; ++x) {
        // The ninth column repeats the eighth for the line-drawing characters, as the VGA does.
        int gx = x < 8 ? x : (ch >= 0xC0 && ch <= 0xDF ? 7 : -1);
        bool on = gx >= 0 && y < font.height && (glyph[y] >> (7 - gx)) & 1;
        page.at(9 * (cell % 80) + x, 16 * (cell / 80) + y) = on ? (attr & 15) : (attr >> 4);
      }
    }
  }
  WritePng(out + "/endscreen.png", page, palette);
}

}  // namespace

int PreviewAll(const std::string& pictures_dir, const std::string& text_dir, const std::string& out_dir) {
  PreviewTitle(pictures_dir, out_dir);
  PreviewFont(pictures_dir, out_dir);
  PreviewScreen(pictures_dir, text_dir, out_dir);
  PreviewEndScreen(text_dir, out_dir);
  std::cerr << "artgen: previews in " << out_dir << "\n";
  return 0;
}

}  // namespace plovika::artgen
