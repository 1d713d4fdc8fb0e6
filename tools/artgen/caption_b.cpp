// Caption B: a small line in caption B's four blues, light at the top and deeper below.
#include <stdexcept>
#include <string>

#include "formats/tail_layout.h"
#include "tools/artgen/bitmap_text.h"
#include "tools/artgen/pictures.h"

namespace plovika::artgen {

namespace {

constexpr char kCaptionB[] = "PRESS ESC TO LEAVE";

struct Letter {
  char c;
  Bitmap bitmap;
};

const Letter kLetters[] = {
    {'A',
     {{".#####.", "#######", "##...##", "##...##", "#######", "#######", "##...##", "##...##",
       "##...##"}}},
    {'C',
     {{".######", "#######", "##.....", "##.....", "##.....", "##.....", "##.....", "#######",
       ".######"}}},
    {'E',
     {{".######", "#######", "##.....", "#####..", "#####..", "##.....", "##.....", "#######",
       ".######"}}},
    {'L',
     {{"##....", "##....", "##....", "##....", "##....", "##....", "##....", "######", "######"}}},
    {'O',
     {{".#####.", "#######", "##...##", "##...##", "##...##", "##...##", "##...##", "#######",
       ".#####."}}},
    {'P',
     {{"######.", "#######", "##...##", "##...##", "#######", "######.", "##.....", "##.....",
       "##....."}}},
    {'R',
     {{"######.", "#######", "##...##", "##...##", "######.", "#####..", "##.##..", "##..##.",
       "##...##"}}},
    {'S',
     {{".######", "#######", "##.....", "######.", ".######", ".....##", ".....##", "#######",
       "######."}}},
    {'T',
     {{"######", "######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."}}},
    {'V',
     {{"##...##", "##...##", "##...##", "##...##", "##...##", "###.###", ".#####.", "..###..",
       "...#..."}}},
};

// The gap follows every character, blanks included, so a word break is 2 + 4 + 2 = 8 empty pixels
// between two letters.
constexpr int kGap = 2;
constexpr int kSpace = 4;
// Rows 0 to 8 of the letters, lightest blue (191) at the top to the deepest (194) below.
constexpr uint8_t kRowInk[9] = {191, 191, 192, 192, 192, 193, 193, 194, 194};

// Searches the table in order and returns a reference into it, valid for the whole run. A blank is
// not in the table and would throw, so both callers test for ' ' first.
const Bitmap& find(char c) {
  for (const Letter& l : kLetters) {
    if (l.c == c) return l.bitmap;
  }
  throw std::invalid_argument(std::string("caption B has no letter ") + c);
}

int line_width(const std::string& text) {
  int w = 0;
  for (char c : text) w += (c == ' ' ? kSpace : find(c).width()) + kGap;
  // Takes off the gap added after the last character, so the width ends at its right edge; an
  // empty text would give -2.
  return w - kGap;
}

}  // namespace

Canvas DrawCaptionB() {
  Canvas c(formats::kCaptionBSize);
  std::string text = kCaptionB;
  // The caption's 103 letter pixels, 12 for three blanks and 34 for 17 gaps make 149, which on a
  // canvas 153 wide puts x at 2.
  int x = (c.width - line_width(text)) / 2;
  for (char ch : text) {
    if (ch == ' ') {
      x += kSpace + kGap;
      continue;
    }
    const Bitmap& b = find(ch);
    for (int row = 0; row < b.height(); ++row) {
      for (int col = 0; col < b.width(); ++col) {
        // Writes only the set pixels, from canvas row 1 on, and picks the ink by letter row;
        // kRowInk has nine entries, so no letter may be taller than nine rows.
        if (b.set(col, row)) c.at(x + col, 1 + row) = kRowInk[row];
      }
    }
    x += b.width() + kGap;
  }
  return c;
}

}  // namespace plovika::artgen
