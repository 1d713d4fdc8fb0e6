// The draw mode: every picture into the assets folder, each PNG carrying the palette it is
// shown under, so that any viewer shows it as the intro does.
#include <iostream>
#include <vector>

#include "intro/palette_a.h"
#include "tools/artgen/modes.h"
#include "tools/artgen/pictures.h"
#include "tools/artgen/png_out.h"

namespace plovika::artgen {

int draw_all(const std::string& dir) {
  std::vector<uint8_t> a(intro::kPaletteA.begin(), intro::kPaletteA.end());
  std::vector<uint8_t> b(intro::kPaletteB.begin(), intro::kPaletteB.end());
  write_png(dir + "/title.png", draw_title(), title_palette());
  write_png(dir + "/logo.png", draw_logo(), a);
  write_png(dir + "/caption_a.png", DrawCaptionA(), a);
  write_png(dir + "/caption_b.png", DrawCaptionB(), b);
  write_png(dir + "/font.png", draw_font(), a);
  std::cerr << "artgen: drew title, logo, captions and font into " << dir << "\n";
  return 0;
}

}  // namespace plovika::artgen
