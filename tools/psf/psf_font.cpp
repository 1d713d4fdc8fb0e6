/*
 * Turns a console font file into glyph bitmaps and a map from characters to glyph indexes. The
 * file is unpacked whole into memory, and the magic number at its start chooses the PSF 1 or the
 * PSF 2 reader. Each reader copies the glyphs first and then walks the Unicode table behind them,
 * one list per glyph in the same order. Both fill the same PsfFont, where a lookup goes from
 * character to index to glyph.
 */
#include "tools/psf/psf_font.h"

#include <zlib.h>

#include <stdexcept>

namespace plovika::tools {

namespace {

constexpr uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr uint32_t kPsf2Magic = 0x864AB572;
constexpr uint8_t kPsf1Has512 = 1;
constexpr uint8_t kPsf1HasTable = 6;
constexpr uint32_t kPsf2HasTable = 1;

std::vector<uint8_t> read_gzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  // gzread returns 0 at the end of the file and a negative number on an error, so n still tells
  // which of the two ended the loop.
  if (n < 0) throw std::runtime_error("cannot decompress " + path);
  return out;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  if (at + 4 > d.size()) throw std::runtime_error("truncated font");
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// `size` is the distance between glyphs in the file and f.height the bytes kept of each, so
// f.height must be set before the call. With size 20 and height 16 the last four bytes of each
// glyph are skipped.
void read_glyphs(PsfFont& f, const std::vector<uint8_t>& d, size_t at, size_t count, size_t size) {
  if (at + count * size > d.size()) throw std::runtime_error("truncated font " + f.name);
  for (size_t i = 0; i < count; ++i) {
    f.glyphs.emplace_back(d.begin() + static_cast<long>(at + i * size),
                          d.begin() + static_cast<long>(at + i * size + f.height));
  }
}

// PSF 1: 16-bit Unicode entries, FFFFh ends a glyph's list, FFFEh starts sequences (skipped).
void read_psf1(PsfFont& f, const std::vector<uint8_t>& d) {
  uint8_t mode = d[2];
  f.height = d[3];
  size_t count = (mode & kPsf1Has512) ? 512 : 256;
  read_glyphs(f, d, 4, count, f.height);
  if (!(mode & kPsf1HasTable)) return;
  size_t p = 4 + count * f.height;
  for (size_t g = 0; g < count && p + 1 < d.size(); ++g) {
    bool sequence = false;
    for (; p + 1 < d.size(); p += 2) {
      char32_t c = d[p] | d[p + 1] << 8;
      if (c == 0xFFFF) break;
      if (c == 0xFFFE) sequence = true;
      // emplace leaves an existing entry alone, so the lowest glyph index wins when several glyphs
      // list one character.
      if (!sequence) f.unicode.emplace(c, g);
    }
    p += 2;
  }
}

char32_t decode_utf8(const std::vector<uint8_t>& d, size_t& p) {
  uint8_t b = d[p++];
  // The lead byte gives the number of bytes that follow: E2 94 80 has two, keeps 2 from the lead
  // byte, becomes 94h and then 2500h.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra ? b & (0x3F >> extra) : b;
  for (; extra > 0 && p < d.size(); --extra) c = c << 6 | (d[p++] & 0x3F);
  return c;
}

// PSF 2: UTF-8 Unicode entries, FFh ends a glyph's list, FEh starts sequences (skipped).
void read_psf2(PsfFont& f, const std::vector<uint8_t>& d) {
  uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
  uint32_t size = le32(d, 20), width = le32(d, 28);
  f.height = static_cast<int>(le32(d, 24));
  if (width != 8) throw std::runtime_error(f.name + " is not 8 dots wide");
  // A glyph's rows must lie inside its own bytes, or the last one's would run past the data.
  if (static_cast<uint32_t>(f.height) > size) throw std::runtime_error("truncated font " + f.name);
  read_glyphs(f, d, header, count, size);
  if (!(flags & kPsf2HasTable)) return;
  size_t p = header + static_cast<size_t>(count) * size;
  for (size_t g = 0; g < count && p < d.size(); ++g) {
    bool sequence = false;
    while (p < d.size() && d[p] != 0xFF) {
      if (d[p] == 0xFE) {
        sequence = true;
        ++p;
        continue;
      }
      char32_t c = decode_utf8(d, p);
      if (!sequence) f.unicode.emplace(c, g);
    }
    ++p;
  }
}

}  // namespace

const std::vector<uint8_t>* PsfFont::find(char32_t c) const {
  auto it = unicode.find(c);
  return it == unicode.end() ? nullptr : &glyphs[it->second];
}

PsfFont parse_psf_font(const std::vector<uint8_t>& d, const std::string& path) {
  PsfFont f;
  f.name = path.substr(path.find_last_of('/') + 1);
  if (d.size() >= 4 && d[0] == kPsf1Magic[0] && d[1] == kPsf1Magic[1]) {
    read_psf1(f, d);
  } else if (d.size() >= 32 && le32(d, 0) == kPsf2Magic) {
    read_psf2(f, d);
  } else {
    throw std::runtime_error(path + " is not a PSF font");
  }
  // find() reaches the glyphs only through this map, so a font without it could draw nothing.
  if (f.unicode.empty()) throw std::runtime_error(path + " has no Unicode table");
  return f;
}

PsfFont read_psf_font(const std::string& path) { return parse_psf_font(read_gzip(path), path); }

}  // namespace plovika::tools
