/*
 * Encodes the text line by line into a growing list and copies it into the fixed array only when
 * its length is exact.
 */
#include "tools/artgen/scroll_text.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/artgen/font.h"

namespace plovika::artgen {

std::array<uint8_t, kScrollLength> read_scroll_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::vector<uint8_t> codes;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // The blank goes before each line but the first, so a final line break adds none, while an
    // empty line between two others adds a second blank.
    if (number > 1) codes.push_back(kBlankCode);
    for (char c : line) {
      int code = scroll_code(c);
      if (code < 0) {
        throw std::runtime_error(path + ":" + std::to_string(number) + ": the font has no '" +
                                 std::string(1, c) + "'");
      }
      codes.push_back(static_cast<uint8_t>(code));
    }
  }
  constexpr size_t kWanted = kScrollLength - kScrollTrailingBlanks;
  if (codes.size() != kWanted) {
    std::ostringstream msg;
    msg << path << ": " << codes.size() << " codes, the text needs exactly " << kWanted;
    throw std::runtime_error(msg.str());
  }
  // The count check above guarantees that the list is not empty, so back() is valid.
  if (codes.back() == kBlankCode) throw std::runtime_error(path + ": the text ends in a blank");
  std::array<uint8_t, kScrollLength> out;
  // Filling first leaves the last 28 places blank once the 634 codes are copied over the front.
  out.fill(kBlankCode);
  std::copy(codes.begin(), codes.end(), out.begin());
  return out;
}

}  // namespace plovika::artgen
