// Where the picture goes in the window: a 4:3 box, centred, a whole multiple of 320 x 240 when
// it fits (every emulated pixel the same size) or as large as the window allows.
#pragma once

namespace plovika::host {

// The box is a whole multiple of this, unless the window is smaller or fit scaling is asked.
inline constexpr int kBoxUnitW = 320;
inline constexpr int kBoxUnitH = 240;

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The 4:3 box centred in an output of w x h pixels; `fit` fills the output instead of keeping
// to whole multiples. Never smaller than one pixel, so a minimised window still gets a box.
ScreenRect picture_box(int w, int h, bool fit);

}  // namespace plovika::host
