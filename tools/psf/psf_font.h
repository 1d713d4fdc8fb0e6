// PSF console fonts (version 1 or 2, gzip-compressed as the console packages ship them) with
// their Unicode tables: the glyphs that the VGA's character tables are made from and that
// the art previews draw text with. Only fonts eight dots wide, one byte per scan line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plovika::tools {

struct PsfFont {
  std::string name;  // the file's name, for messages
  int height = 0;
  std::vector<std::vector<uint8_t>> glyphs;  // one row byte per scan line
  std::map<char32_t, size_t> unicode;        // the first glyph for each character

  // The glyph for `c`, or null when the font has none.
  const std::vector<uint8_t>* find(char32_t c) const;
};

// Parses the uncompressed bytes of the font file at `path` (which names it in messages).
// Throws std::runtime_error for anything that is not an 8-dot PSF font with a Unicode table,
// or that is cut short.
PsfFont parse_psf_font(const std::vector<uint8_t>& bytes, const std::string& path);

// Reads and parses a gzip-compressed font file.
PsfFont read_psf_font(const std::string& path);

}  // namespace plovika::tools
