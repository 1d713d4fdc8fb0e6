// The 4:3 box of the picture in the window.
#include "host/picture_box.h"

#include <algorithm>

namespace plovika::host {

ScreenRect picture_box(int w, int h, bool fit) {
  int k = std::min(w / kBoxUnitW, h / kBoxUnitH);
  int bw, bh;
  if (!fit && k >= 1) {
    bw = k * kBoxUnitW;
    bh = k * kBoxUnitH;
  } else if (w * 3 > h * 4) {
    bh = h;
    bw = h * 4 / 3;
  } else {
    bw = w;
    bh = w * 3 / 4;
  }
  return ScreenRect{(w - bw) / 2, (h - bh) / 2, std::max(bw, 1), std::max(bh, 1)};
}

}  // namespace plovika::host
