// The logo and the two captions, set in the display face.
#include <cmath>
#include <string>

#include "formats/palette_ranges.h"
#include "formats/tail_layout.h"
#include "tools/artgen/face.h"
#include "tools/artgen/pictures.h"
#include "tools/artgen/shade.h"

namespace plovika::artgen {

namespace {

std::vector<uint8_t> entries(formats::EntryRange run) {
  std::vector<uint8_t> out;
  for (int i = run.first; i <= run.last; ++i) out.push_back(static_cast<uint8_t>(i));
  return out;
}

// Sets `text` centred in `canvas` (nudged left and up for the shadow) and shades it.
void set_centred(Canvas& canvas, const char* text, const TextSetting& set, const FaceStyle& style) {
  double cap = 20 * set.unit;
  double x = (canvas.width - text_width(text, set) - style.shadow) / 2;
  double y = std::round((canvas.height - cap - style.shadow) / 2);
  shade_letters(canvas, set_text(text, set, x, y), y, cap, style);
}

}  // namespace

Canvas draw_logo() {
  Canvas c(formats::kLogoSize);
  FaceStyle style;
  style.ramp = entries(formats::kLogoRun);
  style.top_rim = formats::kNearWhiteEntry;
  style.bottom_rim = 206;
  style.outline = formats::kLogoOutlineEntry;
  style.rim_width = 1.5;
  style.outline_width = 1.5;
  style.shadow = 2;
  style.streaks = 0.06;
  style.glint = 4;
  style.horizon = 9;  // 206, the dark line under the sky
  set_centred(c, "PLOVIKA", TextSetting{2.0, 3, 8}, style);
  return c;
}

Canvas DrawCaptionA() {
  Canvas c(formats::kCaptionASize);
  FaceStyle style;
  style.ramp = entries(formats::kCaptionARun);
  style.top_rim = formats::kNearWhiteEntry;
  style.bottom_rim = formats::kCaptionARimEntry;
  style.outline = formats::kCaptionAOutlineEntry;
  style.rim_width = 1;
  style.outline_width = 1.5;
  style.shadow = 1;
  set_centred(c, "VELMORA / OSTREVAN", TextSetting{0.9, 2.5, 6}, style);
  return c;
}

}  // namespace plovika::artgen
