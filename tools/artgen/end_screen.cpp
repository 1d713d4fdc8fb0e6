#include "tools/artgen/end_screen.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/cp437.h"
#include "tools/artgen/modes.h"

namespace plovika::artgen {

namespace {

constexpr uint8_t kPlainAttribute = 0x07;

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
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
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) throw std::runtime_error(where + ": bad UTF-8");
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void fail(const std::string& path, size_t row, size_t column, const std::string& why) {
  throw std::runtime_error(path + ":" + std::to_string(row + 1) + ":" + std::to_string(column + 1) +
                           ": " + why);
}

void read_characters(const std::string& path, EndScreen& out) {
  std::vector<std::string> lines = read_lines(path);
  if (lines.size() > kEndRows) fail(path, kEndRows, 0, "more than 25 rows");
  for (size_t row = 0; row < lines.size(); ++row) {
    std::u32string cps = decode(lines[row], path + ":" + std::to_string(row + 1));
    if (cps.size() > kEndColumns) fail(path, row, kEndColumns, "more than 80 columns");
    for (size_t col = 0; col < cps.size(); ++col) {
      int code = unicode_to_cp437(cps[col]);
      if (code < 0) fail(path, row, col, "character not in code page 437");
      out[2 * (row * kEndColumns + col)] = static_cast<uint8_t>(code);
    }
  }
}

void read_attributes(const std::string& path, EndScreen& out) {
  std::vector<std::string> lines = read_lines(path);
  std::map<char, uint8_t> legend;
  size_t row = 0;
  for (; row < lines.size() && lines[row] != "---"; ++row) {
    const std::string& l = lines[row];
    if (l.empty()) continue;
    if (l.size() != 4 || l[1] != ' ' || l[0] == ' ') fail(path, row, 0, "legend lines read \"L HH\"");
    size_t used = 0;
    unsigned long v = std::stoul(l.substr(2), &used, 16);
    if (used != 2 || v > 0x7F) fail(path, row, 2, "attribute must be 00 to 7F (no blinking)");
    legend[l[0]] = static_cast<uint8_t>(v);
  }
  if (row == lines.size()) fail(path, row, 0, "no \"---\" after the legend");
  size_t first = row + 1;
  if (lines.size() - first > kEndRows) fail(path, first + kEndRows, 0, "more than 25 rows");
  for (size_t r = first; r < lines.size(); ++r) {
    if (lines[r].size() > kEndColumns) fail(path, r, kEndColumns, "more than 80 columns");
    for (size_t col = 0; col < lines[r].size(); ++col) {
      char c = lines[r][col];
      if (c == ' ') continue;
      auto it = legend.find(c);
      if (it == legend.end()) fail(path, r, col, std::string("letter '") + c + "' not in the legend");
      out[2 * ((r - first) * kEndColumns + col) + 1] = it->second;
    }
  }
}

}  // namespace

EndScreen read_end_screen(const std::string& text_dir) {
  EndScreen screen;
  for (size_t i = 0; i < screen.size(); i += 2) {
    screen[i] = ' ';
    screen[i + 1] = kPlainAttribute;
  }
  read_characters(text_dir + "/endscreen.txt", screen);
  read_attributes(text_dir + "/endscreen.attr", screen);
  for (int cell = kEndUsedRows * kEndColumns; cell < kEndRows * kEndColumns; ++cell) {
    if (screen[2 * cell] != ' ' || screen[2 * cell + 1] != kPlainAttribute) {
      fail(text_dir + "/endscreen.txt", static_cast<size_t>(cell / kEndColumns),
           static_cast<size_t>(cell % kEndColumns), "rows 23 to 25 must stay blank");
    }
  }
  return screen;
}

int write_end_screen(const std::string& text_dir, const std::string& out_bin) {
  EndScreen screen = read_end_screen(text_dir);
  std::ofstream f(out_bin, std::ios::binary);
  f.write(reinterpret_cast<const char*>(screen.data()), static_cast<std::streamsize>(screen.size()));
  if (!f) throw std::runtime_error(out_bin + ": cannot write");
  return 0;
}

}  // namespace plovika::artgen
