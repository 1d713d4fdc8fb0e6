// Writing canvases as indexed PNGs whose PLTE holds a VGA palette (6-bit components widened
// to 8 bits, so the exact values come back with dac8_to_6).
#pragma once

#include <string>
#include <vector>

#include "tools/artgen/canvas.h"

namespace plovika::artgen {

// `palette6` holds 768 components 0 to 63. `scale` enlarges each pixel for previews.
void write_png(const std::string& path, const Canvas& c, const std::vector<uint8_t>& palette6,
               int scale = 1);
Canvas read_png(const std::string& path, std::vector<uint8_t>* palette6 = nullptr);

}  // namespace plovika::artgen
