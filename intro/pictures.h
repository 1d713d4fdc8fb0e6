// The pictures of the graphics screen, each read from the data tail in turn: the title that
// fades in, waits for a key, flashes white and fades out; the logo that drops in from the top,
// bounces off the bottom and settles; and the two captions.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "intro/tail_stream.h"

namespace plovika {
class Machine;
}

namespace plovika::intro {

inline constexpr int kDropSteps = 41;
using DropTable = std::array<uint8_t, kDropSteps>;

// A logo or caption as the tail stores it: a 16-bit width, an 8-bit height, then the pixels
// row by row. The pixel count is the 16-bit product of the two, as the tail's reader takes it.
struct TailPicture {
  uint16_t width = 0;
  uint8_t height = 0;
  std::vector<uint8_t> pixels;
};

TailPicture read_tail_picture(TailStream& tail);

// Copies the picture's rows to the frame buffer at (row, column), every byte, colour 0 too.
// Offsets wrap inside the 64 KiB window, as the 16-bit offsets of the A000h segment do, so an
// odd picture can never write outside the frame buffer.
void draw_picture(Machine& m, const TailPicture& picture, int row, int column);
// Fills the picture's rectangle at (row, column) with colour 0.
void clear_picture(Machine& m, const TailPicture& picture, int row, int column);

// The title: read its palette and pixels, fade in, wait for a key press (after a release),
// flash to white, fade out, clear.
void ShowTitlePicture(Machine& m, TailStream& tail);

// The rows of the logo's top line in the 41 steps of its drop: 16 falling to the bottom edge
// on a quarter sine, 25 climbing back and settling at row 30.
DropTable build_drop_table(uint8_t height);

// Reads the logo and drops it in, one or two retraces per step; it stays at its last row.
void DropLogo(Machine& m, TailStream& tail);

// Read caption A (drawn at row 76) or caption B (row 15), centred, with no retrace wait.
void DrawCaptionA(Machine& m, TailStream& tail);
void DrawCaptionB(Machine& m, TailStream& tail);

}  // namespace plovika::intro
