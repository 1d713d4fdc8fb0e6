// fontgen: writes the VGA's code page 437 glyph tables (8 x 16 and 8 x 8) as a C++ source,
// taken from PSF console fonts (gzip-compressed, version 1 or 2, with a Unicode table).
//
//   fontgen OUT.cpp --8x16 FONT.psf.gz... --8x8 FONT.psf.gz...
//
// Each code's Unicode character (platform/cp437.h) is looked up in the fonts of its size in the
// order given; the first font that has it wins. A few characters go by a near twin some fonts
// carry instead (the PC's pointers are the Unicode triangles). A code that no font of one size
// has is derived from the other size: 8 x 16 to 8 x 8 by OR-ing row pairs, 8 x 8 to 8 x 16 by
// doubling rows. A code that neither size has is an error, so the tables never have holes.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using plovika::Cp437ToUnicode;

struct Font {
  std::string name;
  int height = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // one row byte per scan line
  std::map<char32_t, size_t> unicode;        // first glyph for each character
};

std::vector<uint8_t> ReadGzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  if (n < 0) throw std::runtime_error("cannot decompress " + path);
  return out;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  if (at + 4 > d.size()) throw std::runtime_error("truncated font");
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

void ReadGlyphs(Font& f, const std::vector<uint8_t>& d, size_t at, size_t count, size_t size) {
  if (at + count * size > d.size()) throw std::runtime_error("truncated font " + f.name);
  for (size_t i = 0; i < count; ++i) {
    f.glyphs.emplace_back(d.begin() + static_cast<long>(at + i * size),
                          d.begin() + static_cast<long>(at + i * size + f.height));
  }
}

// PSF 1: 16-bit Unicode entries, FFFFh ends a glyph's list, FFFEh starts sequences (skipped).
void ReadPsf1(Font& f, const std::vector<uint8_t>& d) {
  uint8_t mode = d[2];
  f.height = d[3];
  size_t count = (mode & 1) ? 512 : 256;
  ReadGlyphs(f, d, 4, count, f.height);
  if (!(mode & 6)) return;
  size_t p = 4 + count * f.height;
  for (size_t g = 0; g < count && p + 1 < d.size(); ++g) {
    bool sequence = false;
    for (; p + 1 < d.size(); p += 2) {
      char32_t c = d[p] | d[p + 1] << 8;
      if (c == 0xFFFF) break;
      if (c == 0xFFFE) sequence = true;
      if (!sequence) f.unicode.emplace(c, g);
    }
    p += 2;
  }
}

char32_t DecodeUtf8(const std::vector<uint8_t>& d, size_t& p) {
  uint8_t b = d[p++];
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra ? b & (0x3F >> extra) : b;
  for (; extra > 0 && p < d.size(); --extra) c = c << 6 | (d[p++] & 0x3F);
  return c;
}

// PSF 2: UTF-8 Unicode entries, FFh ends a glyph's list, FEh starts sequences (skipped).
void ReadPsf2(Font& f, const std::vector<uint8_t>& d) {
  uint32_t header = Le32(d, 8), flags = Le32(d, 12), count = Le32(d, 16);
  uint32_t size = Le32(d, 20), width = Le32(d, 28);
  f.height = static_cast<int>(Le32(d, 24));
  if (width != 8) throw std::runtime_error(f.name + " is not 8 dots wide");
  ReadGlyphs(f, d, header, count, size);
  if (!(flags & 1)) return;
  size_t p = header + static_cast<size_t>(count) * size;
  for (size_t g = 0; g < count && p < d.size(); ++g) {
    bool sequence = false;
    while (p < d.size() && d[p] != 0xFF) {
      if (d[p] == 0xFE) {
        sequence = true;
        ++p;
        continue;
      }
      char32_t c = DecodeUtf8(d, p);
      if (!sequence) f.unicode.emplace(c, g);
    }
    ++p;
  }
}

Font LoadFont(const std::string& path) {
  Font f;
  f.name = path.substr(path.find_last_of('/') + 1);
  std::vector<uint8_t> d = ReadGzip(path);
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    ReadPsf1(f, d);
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {
    ReadPsf2(f, d);
  } else {
    throw std::runtime_error(path + " is not a PSF font");
  }
  if (f.unicode.empty()) throw std::runtime_error(path + " has no Unicode table");
  return f;
}

// Characters that some fonts carry only under a near twin.
char32_t Twin(char32_t c) {
  switch (c) {
    case 0x25BA: return 0x25B6;  // black right-pointing pointer -> triangle
    case 0x25C4: return 0x25C0;  // black left-pointing pointer -> triangle
    default: return 0;
  }
}

std::optional<std::vector<uint8_t>> Find(const std::vector<Font>& fonts, char32_t c) {
  for (char32_t want : {c, Twin(c)}) {
    if (!want) continue;
    for (const Font& f : fonts) {
      auto it = f.unicode.find(want);
      if (it != f.unicode.end()) return f.glyphs[it->second];
    }
  }
  return std::nullopt;
}

using Table = std::vector<std::optional<std::vector<uint8_t>>>;

Table Collect(const std::vector<Font>& fonts, int height) {
  Table t(256);
  t[0] = std::vector<uint8_t>(height, 0);  // code 0 shows blank
  for (int code = 1; code < 256; ++code) t[code] = Find(fonts, Cp437ToUnicode(uint8_t(code)));
  return t;
}

std::vector<uint8_t> Halve(const std::vector<uint8_t>& tall) {
  std::vector<uint8_t> out(8);
  for (int r = 0; r < 8; ++r) out[r] = tall[2 * r] | tall[2 * r + 1];
  return out;
}

std::vector<uint8_t> Double(const std::vector<uint8_t>& small) {
  std::vector<uint8_t> out(16);
  for (int r = 0; r < 16; ++r) out[r] = small[r / 2];
  return out;
}

void WriteTable(FILE* out, const char* name, int height, const Table& t) {
  std::fprintf(out, "const uint8_t %s[256][%d] = {\n", name, height);
  for (int code = 0; code < 256; ++code) {
    std::fprintf(out, "    {");
    for (int r = 0; r < height; ++r) std::fprintf(out, "%s0x%02X", r ? ", " : "", (*t[code])[r]);
    std::fprintf(out, "},  // %02Xh\n", code);
  }
  std::fprintf(out, "};\n\n");
}

std::vector<Font> LoadAll(const std::vector<std::string>& paths, int height) {
  std::vector<Font> fonts;
  for (const std::string& p : paths) {
    fonts.push_back(LoadFont(p));
    if (fonts.back().height != height) {
      throw std::runtime_error(p + " is not " + std::to_string(height) + " lines high");
    }
  }
  return fonts;
}

int Run(int argc, char** argv) {
  if (argc < 2) throw std::runtime_error("usage: fontgen OUT.cpp --8x16 FONT... --8x8 FONT...");
  std::vector<std::string> paths16, paths8, *list = nullptr;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--8x16")) {
      list = &paths16;
    } else if (!std::strcmp(argv[i], "--8x8")) {
      list = &paths8;
    } else if (list) {
      list->push_back(argv[i]);
    } else {
      throw std::runtime_error(std::string("font without a size: ") + argv[i]);
    }
  }
  Table t16 = Collect(LoadAll(paths16, 16), 16);
  Table t8 = Collect(LoadAll(paths8, 8), 8);
  std::string derived;
  for (int code = 0; code < 256; ++code) {
    if (t16[code] && t8[code]) continue;
    if (!t16[code] && !t8[code]) {
      throw std::runtime_error("no font has code " + std::to_string(code));
    }
    char note[16];
    std::snprintf(note, sizeof note, " %02Xh(%s)", code, t16[code] ? "8x8" : "8x16");
    derived += note;
    if (!t8[code]) t8[code] = Halve(*t16[code]);
    if (!t16[code]) t16[code] = Double(*t8[code]);
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  std::fprintf(out, "// Generated by tools/fontgen from console fonts. Do not edit.\n");
  std::fprintf(out, "// Derived from the other size:%s\n",
               derived.empty() ? " none" : derived.c_str());
  std::fprintf(out, "#include \"platform/font.h\"\n\nnamespace plovika {\n\n");
  WriteTable(out, "kFont8x16", 16, t16);
  WriteTable(out, "kFont8x8", 8, t8);
  std::fprintf(out, "}  // namespace plovika\n");
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fontgen: %s\n", e.what());
    return 1;
  }
}
