// The draw mode: every picture into the assets folder, each PNG carrying the palette it is
// shown under, so that any viewer shows it as the intro does.
#include <iostream>
#include <vector>

#include "intro/palette_a.h"
#include "tools/artgen/modes.h"
#include "tools/artgen/pictures.h"
#include "tools/artgen/png_out.h"

namespace plovika::artgen {

int DrawAll(const std::string& dir) {
  std::vector<uint8_t> a(intro::kPaletteA.begin(), intro::kPaletteA.end());
  std::vector<uint8_t> b(intro::kPaletteB.begin(), intro::kPaletteB.end());
  WritePng(dir + "/title.png", DrawTitle(), TitlePalette());
  WritePng(dir + "/logo.png", DrawLogo(), a);
  WritePng(dir + "/caption_a.png", DrawCaptionA(), a);
  WritePng(dir + "/caption_b.png", DrawCaptionB(), b);
  WritePng(dir + "/font.png", DrawFont(), a);
  std::cerr << "artgen: drew title, logo, captions and font into " << dir << "\n";
  return 0;
}

}  // namespace plovika::artgen
