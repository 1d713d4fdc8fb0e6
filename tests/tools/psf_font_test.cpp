// The console font reader: glyphs and Unicode tables of both PSF versions, and the fonts it
// refuses.
#include "tools/psf/psf_font.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace plovika::tools {
namespace {

// Glyph g's scan lines all hold g, so a glyph found can be told by its rows.
void put_glyphs(std::vector<uint8_t>& d, int count, int height, int bytes_per_glyph) {
  for (int g = 0; g < count; ++g) {
    for (int row = 0; row < bytes_per_glyph; ++row) {
      d.push_back(static_cast<uint8_t>(row < height ? g : 0xEE));
    }
  }
}

void put16(std::vector<uint8_t>& d, uint32_t v) {
  d.push_back(static_cast<uint8_t>(v));
  d.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& d, uint32_t v) {
  put16(d, v & 0xFFFF);
  put16(d, v >> 16);
}

// A version 1 font of 256 glyphs, 8 lines high, with `table` as its 16-bit Unicode entries.
std::vector<uint8_t> psf1(const std::vector<uint32_t>& table, uint8_t mode = 2) {
  std::vector<uint8_t> d = {0x36, 0x04, mode, 8};
  put_glyphs(d, 256, 8, 8);
  for (uint32_t u : table) put16(d, u);
  return d;
}

struct Psf2Header {
  uint32_t count = 4, bytes_per_glyph = 16, height = 16, width = 8, flags = 1;
};

std::vector<uint8_t> psf2(const std::vector<uint8_t>& table, Psf2Header h = {}) {
  std::vector<uint8_t> d;
  for (uint32_t v :
       {0x864AB572u, 0u, 32u, h.flags, h.count, h.bytes_per_glyph, h.height, h.width}) {
    put32(d, v);
  }
  put_glyphs(d, static_cast<int>(h.count), static_cast<int>(h.height),
             static_cast<int>(h.bytes_per_glyph));
  d.insert(d.end(), table.begin(), table.end());
  return d;
}

// The glyph number a character maps to, read off its rows; -1 when the font lacks it.
int glyph_of(const PsfFont& f, char32_t c) {
  const std::vector<uint8_t>* g = f.find(c);
  return g ? (*g)[0] : -1;
}

TEST(PsfFont, Version1TableSkipsSequencesAndKeepsTheFirstGlyph) {
  // Glyph 0: A, then a sequence holding B. Glyph 1: B and C. Glyph 2: A again.
  PsfFont f = parse_psf_font(
      psf1({'A', 0xFFFE, 'B', 0x0301, 0xFFFF, 'B', 'C', 0xFFFF, 'A', 0xFFFF}), "/fonts/one.psf");
  EXPECT_EQ(f.name, "one.psf");
  EXPECT_EQ(f.height, 8);
  ASSERT_EQ(f.glyphs.size(), 256u);
  EXPECT_EQ(f.glyphs[7], std::vector<uint8_t>(8, 7));
  EXPECT_EQ(glyph_of(f, 'A'), 0);
  EXPECT_EQ(glyph_of(f, 'B'), 1);
  EXPECT_EQ(glyph_of(f, 'C'), 1);
  EXPECT_EQ(glyph_of(f, 0x0301), -1);  // only ever part of a sequence
  EXPECT_EQ(glyph_of(f, 'D'), -1);
}

TEST(PsfFont, Version2TableDecodesUtf8AndTakesRowsFromEachGlyph) {
  // Glyph 0: A. Glyph 1: U+00E9 (2 bytes), U+2588 (3 bytes), then a sequence. Glyph 2:
  // U+1F600 (4 bytes).
  PsfFont f = parse_psf_font(
      psf2({'A', 0xFF, 0xC3, 0xA9, 0xE2, 0x96, 0x88, 0xFE, 'Z', 0xFF, 0xF0, 0x9F, 0x98, 0x80, 0xFF},
           {.bytes_per_glyph = 18}),
      "two.psfu");
  EXPECT_EQ(f.height, 16);
  ASSERT_EQ(f.glyphs.size(), 4u);
  EXPECT_EQ(f.glyphs[3], std::vector<uint8_t>(16, 3)) << "the padding after the rows is not a row";
  EXPECT_EQ(glyph_of(f, 'A'), 0);
  EXPECT_EQ(glyph_of(f, U'\u00E9'), 1);
  EXPECT_EQ(glyph_of(f, U'\u2588'), 1);
  EXPECT_EQ(glyph_of(f, 'Z'), -1);
  EXPECT_EQ(glyph_of(f, U'\U0001F600'), 2);
}

TEST(PsfFont, RefusesWhatItCannotDraw) {
  std::vector<uint8_t> cut = psf1({'A', 0xFFFF});
  cut.resize(4 + 255 * 8);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"no magic", std::vector<uint8_t>(64, 0), "f.psf is not a PSF font"},
      {"empty", {}, "is not a PSF font"},
      {"glyphs cut short", cut, "truncated font f.psf"},
      {"version 1 without a table", psf1({}, 0), "has no Unicode table"},
      {"version 2 without a table", psf2({}, {.flags = 0}), "has no Unicode table"},
      {"nine dots wide", psf2({'A', 0xFF}, {.width = 9}), "is not 8 dots wide"},
      {"rows beyond the glyph", psf2({'A', 0xFF}, {.bytes_per_glyph = 8}), "truncated font"},
  };
  for (const Case& c : cases) {
    try {
      parse_psf_font(c.bytes, "dir/f.psf");
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  EXPECT_THROW(read_psf_font("/no/such/font.psf.gz"), std::runtime_error);
}

}  // namespace
}  // namespace plovika::tools
