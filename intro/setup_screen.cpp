// The set-up screen on the machine: colour table, font, cursor and blinking through the video
// BIOS, the form image copied into text memory, then the key loop over DOS key input.
#include "intro/setup_screen.h"

#include <algorithm>
#include <span>

#include "intro/palette.h"
#include "intro/setup_form.h"
#include "intro/setup_image.h"
#include "intro/video_memory.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika::intro {

namespace {

constexpr uint8_t kTextMode = 0x03;
constexpr uint8_t kHiddenCursorRow = 96;  // below the 50 rows: the cursor is never drawn
constexpr uint8_t kCharHeight = 8;
constexpr int kCancelStatus = 1;

// Colour 13 becomes a grey-blue made from colour 15, colour 12 a dim colour 14, and colour 15
// pure white.
void tint_colours(Machine& m) {
  Rgb white = GetColor(m, 63);
  SetColor(m, 61, tint_component(white.r, 40), tint_component(white.g, 45),
           tint_component(white.b, 50));
  Rgb yellow = GetColor(m, 62);
  SetColor(m, 60, tint_component(yellow.r, 40), tint_component(yellow.g, 40),
           tint_component(yellow.b, 40));
  SetColor(m, 63, kComponentMax, kComponentMax, kComponentMax);
}

void enter_fifty_rows(Machine& m) {
  Vga& vga = m.vga();
  vga.load_font_8x8();
  vga.set_cursor(0, kHiddenCursorRow, 0);
  vga.set_blinking(false);
}

void load_form_characters(Machine& m) {
  for (const UserChar& c : kFormChars)
    m.vga().load_user_chars(c.rows.data(), kCharHeight, c.code, 1);
}

}  // namespace

uint8_t tint_component(uint8_t component, int numerator) {
  constexpr int kDenominator = 60;
  return static_cast<uint8_t>((2 * component * numerator + kDenominator) / (2 * kDenominator));
}

void SetupScreen(Machine& m, SoundConfig& config) {
  tint_colours(m);
  enter_fifty_rows(m);
  std::span<uint8_t> cells(m.memory().at(kTextMemoryBase), kFormBytes);
  std::copy(kSetupFormImage.begin(), kSetupFormImage.end(), cells.begin());
  load_form_characters(m);
  SetupForm form(cells, read_setup_environment(m), config);
  while (!form.done()) form.key(m.dos().read_key());
  if (form.cancelled()) {
    m.vga().set_mode(kTextMode);
    m.dos().exit(kCancelStatus);
  }
  config = form.config();
}

}  // namespace plovika::intro
