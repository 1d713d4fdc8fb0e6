/*
 * Assembles the data tail in two stages: each input is first checked against the layout constants,
 * then the parts are appended in order to one buffer. Between parts, the buffer's length is
 * compared with the offset at which the next part must start, so a disagreement between the layout
 * constants and the bytes written stops the build. Any mismatch is thrown as an exception, so a
 * caller gets either a complete tail or none. The table of fields that supplies most of these
 * offsets is also what other code sees through tail_table().
 */
#include "tools/packer/tail_builder.h"

#include <stdexcept>

#include "formats/module_layout.h"
#include "formats/palette_ranges.h"
#include "formats/tail_layout.h"

namespace plovika::tools {

namespace {

using formats::PictureSize;

[[noreturn]] void refuse(const std::string& what) { throw std::runtime_error(what); }

void check_picture(const TailPicture& p, PictureSize size, const formats::PictureEntries& entries) {
  // The dimensions are compared first because the pixel count and the coordinates below are worked
  // out from `size`, not from the picture.
  if (p.width != size.width || p.height != size.height) {
    refuse(p.name + " is " + std::to_string(p.width) + " x " + std::to_string(p.height) +
           ", it must be " + std::to_string(size.width) + " x " + std::to_string(size.height));
  }
  // `pixels` is filled separately from width and height, so matching dimensions do not prove that
  // it has the right length.
  if (p.pixels.size() != static_cast<size_t>(formats::pixel_bytes(size))) {
    refuse(p.name + ": pixel count does not match its size");
  }
  // Stops at the first index that is not allowed and turns its position into coordinates: in a
  // picture 320 wide, i = 650 is reported as (10, 2).
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    if (!entries.allows(p.pixels[i])) {
      refuse(p.name + ": colour " + std::to_string(p.pixels[i]) + " at (" +
             std::to_string(i % size.width) + ", " + std::to_string(i / size.width) +
             ") is not one of its palette entries");
    }
  }
}

void check_length(const char* what, const std::vector<uint8_t>& bytes, int32_t size) {
  if (bytes.size() != static_cast<size_t>(size)) {
    refuse(std::string(what) + " is " + std::to_string(bytes.size()) + " bytes, it must be " +
           std::to_string(size));
  }
}

void check_title_palette(const std::vector<uint8_t>& palette) {
  if (palette.size() != formats::kTitlePaletteBytes) {
    refuse("title palette must hold " + std::to_string(formats::kTitlePaletteBytes) + " bytes");
  }
  // Three bytes make one entry, so a bad byte 50 is reported as entry 16. The limit also catches
  // 8-bit components passed without conversion, once one is above 63.
  for (size_t i = 0; i < palette.size(); ++i) {
    if (palette[i] > 63) {
      refuse("title palette entry " + std::to_string(i / 3) + " has a component above 63");
    }
  }
}

void check_module(const std::vector<uint8_t>& module) {
  // Must come before the signature test, whose iterators would run past the end of a module that
  // is too short.
  check_length("module", module, formats::kTailModuleBytes);
  auto tag = module.begin() + formats::kTagOffset;
  if (std::string(tag, tag + formats::kTagBytes) != formats::kFourChannelTag) {
    refuse(std::string("module has no \"") + formats::kFourChannelTag + "\" signature at offset " +
           std::to_string(formats::kTagOffset));
  }
}

void append_bytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A picture header: 16-bit little-endian width, 8-bit height, then the pixels.
void put_picture(std::vector<uint8_t>& out, const TailPicture& p) {
  // A width of 320 (140h) is stored as 40h, 01h. The height has a single byte and could not hold
  // more than 255; check_picture has already held both to the layout's values.
  out.push_back(static_cast<uint8_t>(p.width & 0xFF));
  out.push_back(static_cast<uint8_t>(p.width >> 8));
  out.push_back(static_cast<uint8_t>(p.height));
  append_bytes(out, p.pixels);
}

// Tests the builder against the layout, not the user's files, which have passed their checks by
// now; hence "internal" in the message.
void expect(const std::vector<uint8_t>& out, const char* field, size_t offset) {
  if (out.size() != offset) {
    refuse(std::string("internal: ") + field + " ended at " + std::to_string(out.size()) +
           " instead of " + std::to_string(offset));
  }
}

// A picture's two fields in the table: its header at `offset`, then its pixels.
void add_picture(std::vector<TailField>& table, const char* header, const char* pixels,
                 int32_t offset, PictureSize size) {
  table.push_back({header, static_cast<size_t>(offset), formats::kPictureHeaderBytes});
  table.push_back({pixels, static_cast<size_t>(offset + formats::kPictureHeaderBytes),
                   static_cast<size_t>(formats::pixel_bytes(size))});
}

// build_tail picks rows by number, so their order matters: the palette is row 0, the picture
// headers are rows 1, 3, 5 and 7 with their pixels after each, the end screen is 9 and the module
// 10. A row added in between shifts those numbers.
std::vector<TailField> make_table() {
  using namespace formats;
  std::vector<TailField> t = {{"title palette", 0, kTitlePaletteBytes}};
  add_picture(t, "title header", "title pixels", kTitleOffset, kTitleSize);
  add_picture(t, "logo header", "logo pixels", kLogoOffset, kLogoSize);
  add_picture(t, "caption A header", "caption A pixels", kCaptionAOffset, kCaptionASize);
  add_picture(t, "caption B header", "caption B pixels", kCaptionBOffset, kCaptionBSize);
  t.push_back({"end screen", kEndScreenOffset, kEndScreenBytes});
  t.push_back({"module", kTailModuleOffset, kTailModuleBytes});
  return t;
}

}  // namespace

const std::vector<TailField>& tail_table() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<TailField> table = make_table();
  return table;
}

std::vector<uint8_t> build_tail(const TailInputs& in) {
  // All checks run before anything is appended, since put_picture writes what it is given. The
  // first input that fails is the one reported.
  check_title_palette(in.title_palette);
  check_picture(in.title, formats::kTitleSize, formats::kTitleEntries);
  check_picture(in.logo, formats::kLogoSize, formats::kLogoEntries);
  check_picture(in.caption_a, formats::kCaptionASize, formats::kCaptionAEntries);
  check_picture(in.caption_b, formats::kCaptionBSize, formats::kCaptionBEntries);
  check_length("end screen", in.end_screen, formats::kEndScreenBytes);
  check_module(in.module);

  std::vector<uint8_t> out;
  // Sets aside the whole tail's room at once but leaves the size at zero, which is what expect()
  // measures.
  out.reserve(formats::kTailBytes);
  const auto& t = tail_table();
  append_bytes(out, in.title_palette);
  // The palette must end exactly where the title's header starts; the calls after each picture
  // work the same way.
  expect(out, t[1].what, t[1].offset);
  put_picture(out, in.title);
  expect(out, t[3].what, t[3].offset);
  put_picture(out, in.logo);
  expect(out, t[5].what, t[5].offset);
  put_picture(out, in.caption_a);
  expect(out, t[7].what, t[7].offset);
  put_picture(out, in.caption_b);
  expect(out, t[9].what, t[9].offset);
  append_bytes(out, in.end_screen);
  expect(out, t[10].what, formats::kTailGraphicsBytes);
  append_bytes(out, in.module);
  // No field follows the module, so the total length is the last check.
  expect(out, "tail", formats::kTailBytes);
  return out;
}

}  // namespace plovika::tools
