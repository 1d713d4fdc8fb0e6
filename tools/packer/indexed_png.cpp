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

IndexedPicture read_indexed_png(const std::string& path) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) fail(path, "cannot open");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fail(path, "not a readable PNG");
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    png_destroy_read_struct(&png, &info, nullptr);
    fail(path, "not an indexed (palette) PNG");
  }
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  IndexedPicture pic;
  pic.width = static_cast<int>(png_get_image_width(png, info));
  pic.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp plte = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &plte, &entries);
  for (int i = 0; i < entries; ++i) {
    pic.palette.insert(pic.palette.end(), {plte[i].red, plte[i].green, plte[i].blue});
  }
  png_read_update_info(png, info);
  pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
  std::vector<png_bytep> rows(pic.height);
  for (int y = 0; y < pic.height; ++y) rows[y] = &pic.pixels[static_cast<size_t>(y) * pic.width];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pic;
}

void write_indexed_png(const std::string& path, const IndexedPicture& pic) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) fail(path, "cannot create");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fail(path, "cannot write PNG");
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width),
               static_cast<png_uint_32>(pic.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> plte(pic.palette.size() / 3);
  for (size_t i = 0; i < plte.size(); ++i) {
    plte[i] = {pic.palette[3 * i], pic.palette[3 * i + 1], pic.palette[3 * i + 2]};
  }
  png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
  png_write_info(png, info);
  for (int y = 0; y < pic.height; ++y) {
    png_write_row(png, &pic.pixels[static_cast<size_t>(y) * pic.width]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace plovika::tools
