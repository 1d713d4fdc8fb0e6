// The scroll mode: the font strip and the scroll text as C++ tables in the form the scroller
// reads them, 48 glyphs of 16 rows of 16 colour indexes and 662 codes.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/artgen/font.h"
#include "tools/artgen/modes.h"
#include "tools/artgen/png_out.h"
#include "tools/artgen/scroll_text.h"

namespace plovika::artgen {

namespace {

// The comma follows the last value of a list too, which a C++ initializer allows, so the callers
// need no special case.
void hex(std::ostream& out, uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X,", v);
  out << buf;
}

}  // namespace

int write_scroll_assets(const std::string& font_png, const std::string& text,
                        const std::string& out_cpp) {
  Canvas font = read_png(font_png);
  // The loops below address glyph g at column 16 * g without further checks, so a strip of another
  // size has to be refused first.
  if (font.width != kGlyphCount * kGlyphSize || font.height != kGlyphSize) {
    throw std::runtime_error(font_png + ": the font strip must be 768 x 16");
  }
  std::array<uint8_t, kScrollLength> codes = read_scroll_text(text);
  // The source is built in memory, and the output file is opened only after the font and the text
  // have been accepted. A bad input therefore leaves an existing table as it was.
  std::ostringstream out;
  out << "// Written by artgen from the scroll font and the scroll text; edit those instead.\n"
         "#include \"intro/scroll_assets.h\"\n\nnamespace plovika::intro {\n\n"
         "const ScrollFont kScrollFont = {{\n";
  for (int g = 0; g < kGlyphCount; ++g) {
    out << "    {{  // glyph " << g << "\n";
    for (int y = 0; y < kGlyphSize; ++y) {
      out << "        ";
      for (int x = 0; x < kGlyphSize; ++x) hex(out, font.at(16 * g + x, y));
      out << "\n";
    }
    out << "    }},\n";
  }
  out << "}};\n\nconst ScrollText kScrollText = {{\n";
  for (int i = 0; i < kScrollLength; ++i) {
    if (i % 16 == 0) out << "    ";
    hex(out, codes[i]);
    // Rows hold 16 codes. As 662 is 41 * 16 + 6, the last row has only six, and the second
    // condition ends it.
    out << (i % 16 == 15 || i + 1 == kScrollLength ? "\n" : "");
  }
  out << "}};\n\n}  // namespace plovika::intro\n";
  std::ofstream f(out_cpp);
  f << out.str();
  if (!f) throw std::runtime_error(out_cpp + ": cannot write");
  return 0;
}

}  // namespace plovika::artgen
