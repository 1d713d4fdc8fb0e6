// Code page 437, the character set of the PC's text modes and of the program's texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovika {

// The Unicode code point that code `c` shows as on a VGA (codes below 20h are the PC's symbols).
char32_t cp437_to_unicode(uint8_t c);
// Appends `cp` to `out` as UTF-8.
void append_utf8(std::string& out, char32_t cp);
// Console text to UTF-8: line feed, carriage return, tab, backspace and bell stay controls,
// every other code becomes the character it shows on screen.
std::string cp437_to_utf8(std::string_view text);
// The code page 437 code for `cp`, or -1 when the code page has none.
int unicode_to_cp437(char32_t cp);

}  // namespace plovika
