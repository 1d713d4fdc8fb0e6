// The title picture: a moonlit night over layered mountains, the mist lying in the valleys,
// and PLOVIKA in glowing letters across the dark foreground. Every gradient is an ordered
// dither between neighbouring entries of its 32 colours.
#include <algorithm>
#include <cmath>

#include "formats/tail_layout.h"
#include "tools/artgen/face.h"
#include "tools/artgen/pictures.h"
#include "tools/artgen/shade.h"

namespace plovika::artgen {

namespace {

constexpr int kWidth = formats::kTitleSize.width;
constexpr int kHeight = formats::kTitleSize.height;

// Entries of the title's palette.
constexpr uint8_t kSkyFirst = 1;  // 1-10, from the zenith's deep blue to the pale horizon
constexpr int kSkyLevels = 10;
constexpr uint8_t kMoonHalo = 11;
constexpr uint8_t kMoonLight = 12;
constexpr uint8_t kMoonBright = 13;
constexpr uint8_t kMoonSea = 14;
constexpr uint8_t kLettersOutline = 23;
constexpr uint8_t kLettersRim = 31;

constexpr double kMoonX = 206;
constexpr double kMoonY = 60;
constexpr double kMoonR = 35;  // in pixel widths

// A 320 x 200 picture fills a 4:3 display, so each pixel shows 6/5 as tall as it is wide:
// anything round spans that many fewer rows than columns.
constexpr double kPixelHeight = 1.2;

// Distance from the moon's centre as the display shows it, in pixel widths.
double from_moon(double x, double y) { return std::hypot(x - kMoonX, (y - kMoonY) * kPixelHeight); }

struct Layer {
  double base;   // mean ridge height (row)
  double amp;    // how far the ridge rises above it
  double scale;  // horizontal size of the peaks
  uint32_t seed;
  uint8_t dark, light;  // the layer's two colours
  uint8_t rim;          // moonlight along the ridge
};

// Far to near: the farther a range, the lighter and bluer it is in the haze.
const Layer kLayers[] = {
    {112, 62, 46, 11, 16, 15, 10},
    {132, 44, 38, 23, 18, 17, 9},
    {150, 28, 30, 37, 20, 19, 16},
    {170, 12, 26, 41, 22, 21, 18},
};

double ridge(const Layer& l, int x) {
  // Folded noise gives sharp peaks and crests rather than round hills.
  double n = fractal1(x / l.scale, 5, l.seed);
  double crest = 1 - std::abs(2 * fractal1(x / l.scale, 3, l.seed + 100) - 1);
  return l.base - l.amp * (0.55 * n + 0.45 * crest * crest);
}

void draw_sky(Canvas& c) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double v = std::pow(y / 150.0, 1.6) * 0.85;
      double d = from_moon(x, y);
      v += 0.55 * std::exp(-std::max(0.0, d - kMoonR) / 26.0);
      c.at(x, y) = static_cast<uint8_t>(kSkyFirst + dither_level(v, kSkyLevels, x, y));
    }
  }
}

void draw_stars(Canvas& c) {
  for (int i = 0; i < 170; ++i) {
    int x = static_cast<int>(random01(i, 901) * kWidth);
    int y = static_cast<int>(random01(i, 902) * 100);
    auto kind = static_cast<uint32_t>(random01(i, 903) * 100);
    if (from_moon(x, y) < kMoonR + 22) continue;
    if (c.at(x, y) > kSkyFirst + 5) continue;  // too bright a sky to show a star
    c.at(x, y) = kind % 3 == 0 ? kMoonBright : kMoonHalo;
    if (kind % 17 == 0 && x > 0 && y > 0 && x < kWidth - 1) {
      for (auto [ox, oy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        c.at(x + ox, y + oy) = kMoonHalo;
      c.at(x, y) = kMoonBright;
    }
  }
}

void draw_moon(Canvas& c) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double d = from_moon(x + 0.5, y + 0.5);
      if (d > kMoonR) continue;
      // Seas: large soft blotches; the limb darkens a little towards the lower left.
      double sea = fractal2(x / 13.0, y * kPixelHeight / 13.0, 4, 505);
      double seas = std::clamp((sea - 0.45) / 0.2, 0.0, 1.0);
      double limb = d / kMoonR;
      double side = (x - kMoonX + y - kMoonY) < 0 ? 0.3 : 1.0;  // lit from the upper left
      double shade = 0.05 + 0.5 * seas + 0.45 * std::pow(limb, 3) * side;
      uint8_t levels[4] = {kMoonBright, kMoonLight, kMoonSea, kMoonHalo};
      c.at(x, y) = levels[dither_level(shade, 4, x, y)];
    }
  }
}

void draw_layer(Canvas& c, const Layer& l) {
  for (int x = 0; x < kWidth; ++x) {
    double top = ridge(l, x);
    double slope = ridge(l, x + 1) - ridge(l, x - 1);
    // Slopes turned towards the moon catch its light.
    double lit = (x < kMoonX ? -slope : slope) > 0 ? 0.35 : 0.0;
    for (int y = static_cast<int>(std::ceil(top)); y < kHeight; ++y) {
      if (y < 0) continue;
      double below = y - top;
      // Mist gathers in the valleys, so each range stands dark against the haze behind it.
      double mist = std::clamp((y - l.base + 0.45 * l.amp) / (0.5 * l.amp + 6), 0.0, 1.0);
      double v = std::clamp(lit * std::exp(-below / 8.0) + mist * mist, 0.0, 1.0);
      c.at(x, y) = dither_level(v, 2, x, y) ? l.light : l.dark;
      if (below < 1.0 && lit > 0) c.at(x, y) = l.rim;
    }
  }
}

// Pine trees stand in groups along the nearest ridge.
void draw_pines(Canvas& c, const Layer& l) {
  for (int x = 2; x < kWidth - 2;) {
    double group = noise1(x / 40.0, 707);
    int step = 3 + static_cast<int>(random01(x, 708) * 5);
    if (group > 0.45) {
      int height = 6 + static_cast<int>(random01(x, 709) * 10 * group);
      int foot = static_cast<int>(ridge(l, x)) + 2;
      for (int k = 0; k < height; ++k) {
        int half = (k + 1) * 2 / 5 + (k % 3 == 2 ? 1 : 0);  // ragged tiers of branches
        for (int dx = -half; dx <= half; ++dx) {
          if (c.contains(x + dx, foot - height + k)) c.at(x + dx, foot - height + k) = l.dark;
        }
      }
    }
    x += step;
  }
}

void draw_letters(Canvas& c) {
  TextSetting set{2.4, 3, 8};
  double width = text_width("PLOVIKA", set);
  double x = (kWidth - width) / 2;
  double y = 126;
  FaceStyle style;
  style.ramp = {24, 25, 26, 27, 28, 29, 30};
  style.top_rim = kLettersRim;
  style.bottom_rim = 30;
  style.outline = kLettersOutline;
  style.rim_width = 1.5;
  style.outline_width = 2;
  style.shadow = 3;
  style.dither = true;
  shade_letters(c, set_text("PLOVIKA", set, x, y), y, 20 * set.unit, style);
}

}  // namespace

std::vector<uint8_t> title_palette() {
  // clang-format off
  static constexpr uint8_t kEntries[32][3] = {
      {0, 0, 0},
      // sky, zenith to horizon
      {1, 1, 8}, {2, 2, 12}, {4, 3, 17}, {6, 5, 22}, {9, 7, 27},
      {13, 10, 32}, {18, 14, 37}, {24, 19, 42}, {31, 25, 47}, {39, 33, 52},
      // moon: halo, light, bright, seas
      {47, 43, 56}, {55, 53, 59}, {62, 62, 60}, {50, 48, 54},
      // mountains far to near, each light then dark
      {29, 24, 45}, {19, 16, 34}, {20, 17, 35}, {12, 10, 25}, {12, 10, 24}, {6, 5, 15},
      {5, 4, 12}, {1, 1, 5},
      // the letters: outline, the glow from pale gold to deep red, the rim
      {4, 1, 2}, {63, 60, 42}, {63, 52, 24}, {62, 42, 12}, {58, 31, 6}, {50, 21, 4},
      {40, 12, 5}, {30, 6, 6}, {63, 63, 58},
  };
  // clang-format on
  std::vector<uint8_t> p(768, 0);
  for (int i = 0; i < 32; ++i) {
    for (int k = 0; k < 3; ++k) p[3 * i + k] = kEntries[i][k];
  }
  return p;
}

Canvas draw_title() {
  Canvas c(kWidth, kHeight);
  draw_sky(c);
  draw_stars(c);
  draw_moon(c);
  for (const Layer& l : kLayers) draw_layer(c, l);
  draw_pines(c, kLayers[3]);
  draw_letters(c);
  return c;
}

}  // namespace plovika::artgen
