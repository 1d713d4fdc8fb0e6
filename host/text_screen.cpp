/*
 * Turns the VGA's text page into lines for standard output. The screen is first copied into a
 * TextScreen, with cells, palette and blink setting together, and the formatting then works on
 * that copy alone. Whether colour escapes go in is decided beforehand, from the terminal and
 * NO_COLOR.
 */
#include "host/text_screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/standard_streams.h"
#include "platform/cp437.h"

namespace plovika::host {

namespace {

constexpr const char* kReset = "\x1b[0m";

bool blank_glyph(uint8_t c) { return c == 0x00 || c == 0x20 || c == 0xFF; }

int background(uint8_t attribute, bool bright) {
  // Attribute 0x9F gives background 9 when bit 7 means brightness, but 1 when it means blinking.
  return bright ? attribute >> 4 : (attribute >> 4) & 7;
}

bool shows_nothing(const TextCell& cell, bool bright) {
  return blank_glyph(cell.ch) && background(cell.attr, bright) == 0;
}

void append_colours(std::string& out, const TextScreen& s, uint8_t attribute) {
  const Rgb& fg = s.colours[attribute & 15];
  const Rgb& bg = s.colours[background(attribute, s.bright_backgrounds)];
  char buf[64];
  std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", fg.r, fg.g, fg.b, bg.r, bg.g,
                bg.b);
  out += buf;
}

}  // namespace

TextColours text_colours_for(bool terminal, const char* no_color) {
  const bool refused = no_color && *no_color;
  return terminal && !refused ? TextColours::kColour : TextColours::kPlain;
}

TextScreen capture_text_screen(const Vga& vga) {
  TextScreen s;
  s.rows = vga.text_rows();
  s.columns = Vga::kTextColumns;
  s.bright_backgrounds = !vga.blinking();
  for (int c = 0; c < 16; ++c) s.colours[c] = vga.text_colour(c);
  s.cells.reserve(static_cast<size_t>(s.rows) * s.columns);
  for (int row = 0; row < s.rows; ++row) {
    for (int col = 0; col < s.columns; ++col) s.cells.push_back(vga.text_cell(row, col));
  }
  return s;
}

std::string format_text_screen(const TextScreen& screen, int end_row, TextColours colours) {
  const bool coloured = colours == TextColours::kColour;
  std::string out;
  const int rows = std::clamp(end_row, 0, screen.rows);
  for (int row = 0; row < rows; ++row) {
    const size_t first = static_cast<size_t>(row) * screen.columns;
    // Too few cells for a whole row ends the text early instead of reading past them.
    if (first + screen.columns > screen.cells.size()) break;
    const TextCell* cell = &screen.cells[first];
    int width = screen.columns;
    while (width > 0 && shows_nothing(cell[width - 1], screen.bright_backgrounds)) --width;
    // No attribute byte equals -1, so a row's first cell sets its colours again, which the reset
    // ending the row before had cleared.
    int last_attribute = -1;
    for (int col = 0; col < width; ++col) {
      if (coloured && cell[col].attr != last_attribute) {
        append_colours(out, screen, cell[col].attr);
        last_attribute = cell[col].attr;
      }
      append_utf8(out, blank_glyph(cell[col].ch) ? U' ' : cp437_to_unicode(cell[col].ch));
    }
    // Before the newline, so that the last cell's background cannot run on into the next line.
    if (coloured) out += kReset;
    out += '\n';
  }
  if (coloured) out += kReset;
  return out;
}

void print_text_screen(const Vga& vga) {
  if (vga.mode() != 0x03 || vga.text_rows() != 25) return;
  const TextColours colours = text_colours_for(takes_escapes(STDOUT_FILENO),
                                               std::getenv("NO_COLOR"));
  // The cursor's own row is left out: with the cursor on row 5, rows 0 to 4 are printed, and on
  // row 0 nothing but a reset when in colour.
  std::string text = format_text_screen(capture_text_screen(vga), vga.cursor(0).row, colours);
  write_standard_output(text);
}

}  // namespace plovika::host
