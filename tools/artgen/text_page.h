// A text page kept as two files side by side: a UTF-8 picture of the characters and a map of
// attributes, read into cells of character and attribute.
//
// The picture: up to `rows` lines of up to 80 characters, each one that code page 437 has;
// short lines and missing rows are blanks.
// The map: a legend of lines "L HH" (a letter and its attribute in hex: background in the
// high digit, text colour in the low one), a line "---", then up to `rows` rows of up to 80
// legend letters, one per cell. A blank or a missing cell is 07h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovika::artgen {

inline constexpr int kPageColumns = 80;

struct PageFormat {
  int rows;
  uint8_t max_attribute;  // 7Fh where blinking is on, FFh where bright backgrounds are
};

// Throws std::runtime_error naming the file, line and column of anything it cannot take.
std::vector<uint8_t> read_text_page(const std::string& text_path, const std::string& attr_path,
                                    const PageFormat& format);

// Throws a message "PATH:ROW:COLUMN: WHY", row and column counted from 0 and shown from 1.
[[noreturn]] void fail_at(const std::string& path, size_t row, size_t column,
                          const std::string& why);

}  // namespace plovika::artgen
