/*
 * Writes and reads 8-bit colour PNG pictures through libpng. write_png checks the picture, points
 * a row table into its pixels and has write_rows encode them into an OutputFile, whose commit
 * gives the file its name. read_png has read_rows decode into four-byte pixels, then packs them to
 * three. An error inside libpng jumps back to the setjmp in write_rows or read_rows, with its
 * message already in the string the caller passed.
 */
#include "host/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/output_file.h"

namespace plovika::host {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; each function below keeps only trivially destructible
// locals between setjmp and the libpng calls, and owns its buffers outside that frame.
void on_png_error(png_structp png, png_const_charp message) {
  // This is the string given to png_create_write_struct or png_create_read_struct; the text is
  // copied before the jump abandons the libpng frames it may live in.
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  // libpng requires that an error handler does not return.
  png_longjmp(png, 1);
}
// Without a handler of its own, libpng would print warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

bool write_rows(std::FILE* f, const Picture& picture, std::vector<png_bytep>& rows,
                std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error,
                                            on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null info covers both failures, as it stays null when png could not be made either.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  // setjmp gives 0 the first time; a later libpng error comes back here with another value, and
  // error is already filled.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool read_rows(std::FILE* f, Picture& picture, std::vector<uint8_t>& rgba, std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error,
                                           on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  int depth = png_get_bit_depth(png, info);
  int type = png_get_color_type(png, info);
  // Palette, grey and 16-bit pictures are refused, as no conversion to 8-bit RGB is set up for
  // them.
  if (depth != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA)) {
    error = "not an 8-bit RGB picture";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // The filler byte makes an RGB pixel four bytes long like an RGBA one, so the buffer size and
  // row step below suit both.
  if (type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
  for (int y = 0; y < picture.height; ++y) {
    png_read_row(png, &rgba[static_cast<size_t>(y) * picture.width * 4], nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
  // The row pointers are worked out from width and height alone, so the buffer must match them
  // exactly: 2 x 2 pixels need 12 bytes.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
    error = "empty or inconsistent picture";
    return false;
  }
  OutputFile f;
  if (!f.open(path, error)) return false;
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    rows[y] = const_cast<png_bytep>(&picture.rgb[static_cast<size_t>(y) * picture.width * 3]);
  }
  // libpng writes through the stream itself: a failed write shows as the stream's error, and
  // the reason comes with the closing.
  errno = 0;
  std::string why;
  if (!write_rows(f.file(), picture, rows, why)) {
    // With no stream error the fault lay in the encoding, and why holds libpng's reason. Otherwise
    // the disk's errno is the better reason, so it is recorded and commit reports it and removes
    // the file.
    if (!std::ferror(f.file())) {
      error = "cannot write " + path + ": " + why;
      return false;  // the file goes with f
    }
    f.fail(errno);
  }
  return f.commit(error);
}

bool read_png(const std::string& path, Picture& picture, std::string& error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> rgba;
  if (!read_rows(f.get(), picture, rgba, error)) return false;
  picture.rgb.resize(rgba.size() / 4 * 3);
  // The fourth byte, alpha or filler, is dropped without blending: two pixels go from 8 bytes to
  // 6.
  for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
    picture.rgb[j] = rgba[i];
    picture.rgb[j + 1] = rgba[i + 1];
    picture.rgb[j + 2] = rgba[i + 2];
  }
  return true;
}

}  // namespace plovika::host
