/*
 * Converts between canvases and indexed PNG files; pixels stay palette indexes throughout, and
 * only the palette components change width.
 */
#include "tools/artgen/png_out.h"

#include "tools/packer/indexed_png.h"

namespace plovika::artgen {

void write_png(const std::string& path, const Canvas& c, const std::vector<uint8_t>& palette6,
               int scale) {
  tools::IndexedPicture pic;
  pic.width = c.width * scale;
  pic.height = c.height * scale;
  pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      // Integer division repeats each source pixel over a block of scale x scale: at scale 3,
      // output columns 0 to 2 all read column 0.
      pic.pixels[static_cast<size_t>(y) * pic.width + x] = c.at(x / scale, y / scale);
    }
  }
  for (uint8_t v : palette6) pic.palette.push_back(tools::dac6_to_8(v));
  tools::write_indexed_png(path, pic);
}

Canvas read_png(const std::string& path, std::vector<uint8_t>* palette6) {
  tools::IndexedPicture pic = tools::read_indexed_png(path);
  Canvas c(pic.width, pic.height);
  c.pixels = pic.pixels;
  if (palette6) {
    // Callers get 768 components even from a shorter palette; the entries it lacks stay black.
    palette6->assign(768, 0);
    for (size_t i = 0; i < pic.palette.size() && i < 768; ++i) {
      (*palette6)[i] = tools::dac8_to_6(pic.palette[i]);
    }
  }
  return c;
}

}  // namespace plovika::artgen
