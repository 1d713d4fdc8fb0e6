// The set-up form's image: an 80 x 50 text page kept as setup.txt and setup.attr (see
// text_page.h), checked so that every element the form's logic writes to or reads from stands
// where the logic expects it, with its text and attributes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovika::artgen {

// The 8,000-byte page. Throws std::runtime_error naming the file position, or the element
// that moved or changed.
std::vector<uint8_t> read_setup_form(const std::string& text_dir);

}  // namespace plovika::artgen
