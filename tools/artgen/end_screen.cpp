/*
 * Reads the end screen's text and attribute map into one page, insists that its lowest rows are
 * blank, and writes the page as raw bytes, going through the same reader as the check mode so that
 * a refused page throws before the output file is opened.
 */
#include "tools/artgen/end_screen.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tools/artgen/modes.h"
#include "tools/artgen/text_page.h"

namespace plovika::artgen {

EndScreen read_end_screen(const std::string& text_dir) {
  std::string text = text_dir + "/endscreen.txt";
  std::vector<uint8_t> page = read_text_page(text, text_dir + "/endscreen.attr", {kEndRows, 0x7F});
  EndScreen screen;
  std::copy(page.begin(), page.end(), screen.begin());
  // Cells 1760 to 1999, two bytes each; the message counts rows from one, the constants from zero.
  for (int cell = kEndUsedRows * kEndColumns; cell < kEndRows * kEndColumns; ++cell) {
    if (screen[2 * cell] != ' ' || screen[2 * cell + 1] != 0x07) {
      fail_at(text, static_cast<size_t>(cell / kEndColumns),
              static_cast<size_t>(cell % kEndColumns), "rows 23 to 25 must stay blank");
    }
  }
  return screen;
}

int write_end_screen(const std::string& text_dir, const std::string& out_bin) {
  EndScreen screen = read_end_screen(text_dir);
  std::ofstream f(out_bin, std::ios::binary);
  f.write(reinterpret_cast<const char*>(screen.data()),
          static_cast<std::streamsize>(screen.size()));
  if (!f) throw std::runtime_error(out_bin + ": cannot write");
  return 0;
}

}  // namespace plovika::artgen
