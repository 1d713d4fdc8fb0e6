#include "tools/packer/indexed_png.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace plovika::tools {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw std::runtime_error(path + ": " + why);
}
}  // namespace

uint8_t dac6_to_8(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }
uint8_t dac8_to_6(uint8_t c) { return static_cast<uint8_t>((c * 63 + 127) / 255); }

namespace {

// libpng reports an error by jumping back to its setjmp. These steps (and the writer's below)
// keep that jump inside a frame that holds nothing with a destructor, so no buffer is left
// behind when a file is cut short or corrupt; the caller owns every buffer and throws.
bool read_header(png_structp png, png_infop info, std::FILE* f) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  png_read_update_info(png, info);
  return true;
}

bool read_pixels(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// The reading structures, destroyed on every way out.
struct PngRead {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

IndexedPicture read_indexed_png(const std::string& path) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) fail(path, "cannot open");
  PngRead r;
  if (!r.info || !read_header(r.png, r.info, f.get())) fail(path, "not a readable PNG");
  if (png_get_color_type(r.png, r.info) != PNG_COLOR_TYPE_PALETTE) {
    fail(path, "not an indexed (palette) PNG");
  }
  IndexedPicture pic;
  pic.width = static_cast<int>(png_get_image_width(r.png, r.info));
  pic.height = static_cast<int>(png_get_image_height(r.png, r.info));
  // The header may claim a picture of a million pixels square; none of the tail's pictures
  // comes near the limit, so it is refused before anything that size is made.
  if (static_cast<int64_t>(pic.width) * pic.height > kMaxPixels) {
    fail(path, std::to_string(pic.width) + " x " + std::to_string(pic.height) +
                   " is larger than any picture this reads (" + std::to_string(kMaxPixels) +
                   " pixels at most)");
  }
  png_colorp plte = nullptr;
  int entries = 0;
  png_get_PLTE(r.png, r.info, &plte, &entries);
  for (int i = 0; i < entries; ++i) {
    pic.palette.insert(pic.palette.end(), {plte[i].red, plte[i].green, plte[i].blue});
  }
  pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
  std::vector<png_bytep> rows(pic.height);
  for (int y = 0; y < pic.height; ++y) rows[y] = &pic.pixels[static_cast<size_t>(y) * pic.width];
  if (!read_pixels(r.png, rows.data())) fail(path, "not a readable PNG");
  return pic;
}

namespace {

bool write_picture(png_structp png, png_infop info, std::FILE* f, const IndexedPicture& pic,
                   const png_color* plte, int entries) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height),
               8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, plte, entries);
  png_write_info(png, info);
  for (int y = 0; y < pic.height; ++y) {
    png_write_row(png, &pic.pixels[static_cast<size_t>(y) * pic.width]);
  }
  png_write_end(png, nullptr);
  return true;
}

// The writing structures, destroyed on every way out.
struct PngWrite {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

void write_indexed_png(const std::string& path, const IndexedPicture& pic) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) fail(path, "cannot create");
  std::vector<png_color> plte(pic.palette.size() / 3);
  for (size_t i = 0; i < plte.size(); ++i) {
    plte[i] = {pic.palette[3 * i], pic.palette[3 * i + 1], pic.palette[3 * i + 2]};
  }
  PngWrite w;
  const auto entries = static_cast<int>(plte.size());
  if (!w.info || !write_picture(w.png, w.info, f.get(), pic, plte.data(), entries)) {
    fail(path, "cannot write PNG");
  }
}

}  // namespace plovika::tools
