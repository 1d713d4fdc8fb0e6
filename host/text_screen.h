// The final text screen on the host's terminal. On DOS the program's last screen simply stays
// where it is; we print it when the program has ended: in colour on a terminal, as plain text
// into a file or a pipe, or when the user asked for no colour.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/vga.h"

namespace plovika::host {

struct TextScreen {
  int columns = 80;
  int rows = 25;
  std::vector<TextCell> cells;      // row by row
  std::array<Rgb, 16> colours{};    // the 16 text colours as the screen shows them
  bool bright_backgrounds = false;  // attribute bit 7 selects bright backgrounds, not blink
};

enum class TextColours { kColour, kPlain };

// Colour for a terminal only, and not when NO_COLOR is set to anything (`no_color` is its
// value, null when it is not set).
TextColours text_colours_for(bool terminal, const char* no_color);

// The screen as page 0 shows it now, with its colours.
TextScreen capture_text_screen(const Vga& vga);

// Rows 0 up to `end_row` (exclusive) as UTF-8. Trailing cells that show nothing (a blank glyph
// on colour 0) are left out. In colour, each run of cells gets 24-bit colour escapes, and each
// line ends with an attribute reset, and so does the whole text, so the terminal is left as it
// was; plain text is the characters alone.
std::string format_text_screen(const TextScreen& screen, int end_row,
                               TextColours colours = TextColours::kColour);

// Prints the rows above the cursor to standard output when the screen shows 80 x 25 text, in
// colour when standard output is a terminal and NO_COLOR is not set.
void print_text_screen(const Vga& vga);

}  // namespace plovika::host
