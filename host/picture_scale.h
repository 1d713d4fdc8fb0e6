// Scales a picture by area: each output pixel is the average of the source area it covers, so
// an enlargement keeps every source pixel the same size and blends only where edges fall
// between output pixels. Integer arithmetic: the same picture always gives the same result.
#pragma once

#include "platform/picture.h"

namespace plovika::host {

void scale_area(const Picture& in, int width, int height, Picture& out);

}  // namespace plovika::host
