// Shading of the display face's letters: a vertical colour ramp over the face, a light rim
// where the face looks up, a darker one where it looks down, and a dark outline that grows
// towards the lower right as a shadow; for chrome, brushed streaks and a diagonal sheen.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/artgen/canvas.h"

namespace plovika::artgen {

struct FaceStyle {
  std::vector<uint8_t> ramp;  // face colours from the capitals' top line to their base line
  uint8_t top_rim = 0;
  uint8_t bottom_rim = 0;
  uint8_t outline = 0;
  double rim_width = 1;      // pixels
  double outline_width = 2;  // pixels
  int shadow = 1;            // extra outline pixels to the lower right
  double streaks = 0;        // strength of brushed-steel streaks in the ramp (0 for none)
  int glint = 0;             // ramp steps a diagonal sheen lifts the lower half by
  int horizon = 0;           // first ramp step below a chrome horizon; streaks never cross it
  bool dither = false;       // ordered dithering between the ramp's steps
};

// Paints `letters` onto `canvas`; pixels away from the letters keep what they had.
void shade_letters(Canvas& canvas, const Shape& letters, double cap_top, double cap_height,
                   const FaceStyle& style);

}  // namespace plovika::artgen
