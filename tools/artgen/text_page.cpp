// Reading a text page from its picture and its attribute map.
#include "tools/artgen/text_page.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/cp437.h"

namespace plovika::artgen {

namespace {

// Builds a page of interleaved cells, character byte first and attribute byte second, from two
// text files. The page is first filled with blanks in the plain attribute; one pass then
// overwrites the even bytes from the picture, the other the odd bytes from the map. Both passes
// share that buffer and skip whatever their file leaves out, so the fill must come before them.
// Bad rows, columns and letters end in fail_at, which throws.
constexpr uint8_t kPlainAttribute = 0x07;

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Without this, a file with CRLF line ends would never match "---", and a full row would count
    // 81 columns.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Decodes one UTF-8 line into code points.
std::u32string decode(const std::string& s, const std::string& where) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<uint8_t>(s[i]);
    // The lead byte's top bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a character. C3 A9 has one: C3h & 1Fh = 3, then 3 << 6 | 29h = E9h.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size())
      throw std::runtime_error(where + ": bad UTF-8");
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void read_characters(const std::string& path, int rows, std::vector<uint8_t>& out) {
  std::vector<std::string> lines = read_lines(path);
  if (lines.size() > static_cast<size_t>(rows)) {
    fail_at(path, static_cast<size_t>(rows), 0, "more than " + std::to_string(rows) + " rows");
  }
  for (size_t row = 0; row < lines.size(); ++row) {
    std::u32string cps = decode(lines[row], path + ":" + std::to_string(row + 1));
    // Counted in code points, so 80 box-drawing characters fit although they take 240 bytes.
    if (cps.size() > kPageColumns) fail_at(path, row, kPageColumns, "more than 80 columns");
    for (size_t col = 0; col < cps.size(); ++col) {
      int code = unicode_to_cp437(cps[col]);
      if (code < 0) fail_at(path, row, col, "character not in code page 437");
      // Row 1, column 2 is cell 82: its character goes to byte 164, its attribute to 165.
      out[2 * (row * kPageColumns + col)] = static_cast<uint8_t>(code);
    }
  }
}

void read_attributes(const std::string& path, const PageFormat& format, std::vector<uint8_t>& out) {
  std::vector<std::string> lines = read_lines(path);
  std::map<char, uint8_t> legend;
  size_t row = 0;
  for (; row < lines.size() && lines[row] != "---"; ++row) {
    const std::string& l = lines[row];
    if (l.empty()) continue;
    // A blank cannot be a legend letter, since in the map it stands for a cell left plain.
    if (l.size() != 4 || l[1] != ' ' || l[0] == ' ')
      fail_at(path, row, 0, "legend lines read \"L HH\"");
    size_t used = 0;
    unsigned long v = std::stoul(l.substr(2), &used, 16);
    // stoul stops at the first character that is no hex digit, so "7G" gives used = 1 and is
    // refused.
    if (used != 2 || v > format.max_attribute) {
      fail_at(path, row, 2,
              format.max_attribute == 0x7F ? "attribute must be 00 to 7F (no blinking)"
                                           : "attribute must be two hex digits");
    }
    // A letter defined twice keeps its last attribute.
    legend[l[0]] = static_cast<uint8_t>(v);
  }
  if (row == lines.size()) fail_at(path, row, 0, "no \"---\" after the legend");
  size_t first = row + 1;
  // The separator was found, so first is at most lines.size() and the unsigned subtraction cannot
  // wrap.
  if (lines.size() - first > static_cast<size_t>(format.rows)) {
    fail_at(path, first + static_cast<size_t>(format.rows), 0,
            "more than " + std::to_string(format.rows) + " rows");
  }
  for (size_t r = first; r < lines.size(); ++r) {
    if (lines[r].size() > kPageColumns) fail_at(path, r, kPageColumns, "more than 80 columns");
    for (size_t col = 0; col < lines[r].size(); ++col) {
      char c = lines[r][col];
      if (c == ' ') continue;
      auto it = legend.find(c);
      if (it == legend.end())
        fail_at(path, r, col, std::string("letter '") + c + "' not in the legend");
      // Rows count from the line after "---", while errors give the line in the file.
      out[2 * ((r - first) * kPageColumns + col) + 1] = it->second;
    }
  }
}

}  // namespace

void fail_at(const std::string& path, size_t row, size_t column, const std::string& why) {
  throw std::runtime_error(path + ":" + std::to_string(row + 1) + ":" + std::to_string(column + 1) +
                           ": " + why);
}

std::vector<uint8_t> read_text_page(const std::string& text_path, const std::string& attr_path,
                                    const PageFormat& format) {
  std::vector<uint8_t> page(static_cast<size_t>(format.rows * kPageColumns * 2));
  for (size_t i = 0; i < page.size(); i += 2) {
    page[i] = ' ';
    page[i + 1] = kPlainAttribute;
  }
  read_characters(text_path, format.rows, page);
  read_attributes(attr_path, format, page);
  return page;
}

}  // namespace plovika::artgen
