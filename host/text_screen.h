// The final text screen on the host's terminal. On DOS the program's last screen simply stays
// where it is; on a terminal we print it, in colour, when the program has ended.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/vga.h"

namespace plovika::host {

struct TextScreen {
  int columns = 80;
  int rows = 25;
  std::vector<TextCell> cells;          // row by row
  std::array<Rgb, 16> colours{};        // the 16 text colours as the screen shows them
  bool bright_backgrounds = false;      // attribute bit 7 selects bright backgrounds, not blink
};

// The screen as page 0 shows it now, with its colours.
TextScreen capture_text_screen(const Vga& vga);

// Rows 0 up to `end_row` (exclusive) as UTF-8 with 24-bit colour escapes. Trailing cells that
// show nothing (a blank glyph on colour 0) are left out; each line ends with an attribute
// reset, and so does the whole text, so the terminal is left as it was.
std::string format_text_screen(const TextScreen& screen, int end_row);

}  // namespace plovika::host
