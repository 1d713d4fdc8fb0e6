#include "tools/packer/tail_builder.h"

#include <stdexcept>

#include "formats/module_layout.h"
#include "formats/palette_ranges.h"
#include "formats/tail_layout.h"

namespace plovika::tools {

namespace {

using formats::PictureSize;

[[noreturn]] void Refuse(const std::string& what) { throw std::runtime_error(what); }

void CheckPicture(const TailPicture& p, PictureSize size, const formats::PictureEntries& entries) {
  if (p.width != size.width || p.height != size.height) {
    Refuse(p.name + " is " + std::to_string(p.width) + " x " + std::to_string(p.height) +
           ", it must be " + std::to_string(size.width) + " x " + std::to_string(size.height));
  }
  if (p.pixels.size() != static_cast<size_t>(formats::PixelBytes(size))) {
    Refuse(p.name + ": pixel count does not match its size");
  }
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    if (!entries.allows(p.pixels[i])) {
      Refuse(p.name + ": colour " + std::to_string(p.pixels[i]) + " at (" +
             std::to_string(i % size.width) + ", " + std::to_string(i / size.width) +
             ") is not one of its palette entries");
    }
  }
}

void CheckLength(const char* what, const std::vector<uint8_t>& bytes, int32_t size) {
  if (bytes.size() != static_cast<size_t>(size)) {
    Refuse(std::string(what) + " is " + std::to_string(bytes.size()) + " bytes, it must be " +
           std::to_string(size));
  }
}

void CheckTitlePalette(const std::vector<uint8_t>& palette) {
  if (palette.size() != formats::kTitlePaletteBytes) {
    Refuse("title palette must hold " + std::to_string(formats::kTitlePaletteBytes) + " bytes");
  }
  for (size_t i = 0; i < palette.size(); ++i) {
    if (palette[i] > 63) {
      Refuse("title palette entry " + std::to_string(i / 3) + " has a component above 63");
    }
  }
}

void CheckModule(const std::vector<uint8_t>& module) {
  CheckLength("module", module, formats::kTailModuleBytes);
  auto tag = module.begin() + formats::kTagOffset;
  if (std::string(tag, tag + formats::kTagBytes) != formats::kFourChannelTag) {
    Refuse(std::string("module has no \"") + formats::kFourChannelTag +
           "\" signature at offset " + std::to_string(formats::kTagOffset));
  }
}

void Put(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A picture header: 16-bit little-endian width, 8-bit height, then the pixels.
void PutPicture(std::vector<uint8_t>& out, const TailPicture& p) {
  out.push_back(static_cast<uint8_t>(p.width & 0xFF));
  out.push_back(static_cast<uint8_t>(p.width >> 8));
  out.push_back(static_cast<uint8_t>(p.height));
  Put(out, p.pixels);
}

void Expect(const std::vector<uint8_t>& out, const char* field, size_t offset) {
  if (out.size() != offset) {
    Refuse(std::string("internal: ") + field + " ended at " + std::to_string(out.size()) +
           " instead of " + std::to_string(offset));
  }
}

// A picture's two fields in the table: its header at `offset`, then its pixels.
void AddPicture(std::vector<TailField>& table, const char* header, const char* pixels,
                int32_t offset, PictureSize size) {
  table.push_back({header, static_cast<size_t>(offset), formats::kPictureHeaderBytes});
  table.push_back({pixels, static_cast<size_t>(offset + formats::kPictureHeaderBytes),
                   static_cast<size_t>(formats::PixelBytes(size))});
}

std::vector<TailField> MakeTable() {
  using namespace formats;
  std::vector<TailField> t = {{"title palette", 0, kTitlePaletteBytes}};
  AddPicture(t, "title header", "title pixels", kTitleOffset, kTitleSize);
  AddPicture(t, "logo header", "logo pixels", kLogoOffset, kLogoSize);
  AddPicture(t, "caption A header", "caption A pixels", kCaptionAOffset, kCaptionASize);
  AddPicture(t, "caption B header", "caption B pixels", kCaptionBOffset, kCaptionBSize);
  t.push_back({"end screen", kEndScreenOffset, kEndScreenBytes});
  t.push_back({"module", kTailModuleOffset, kTailModuleBytes});
  return t;
}

}  // namespace

const std::vector<TailField>& TailTable() {
  static const std::vector<TailField> table = MakeTable();
  return table;
}

std::vector<uint8_t> BuildTail(const TailInputs& in) {
  CheckTitlePalette(in.title_palette);
  CheckPicture(in.title, formats::kTitleSize, formats::kTitleEntries);
  CheckPicture(in.logo, formats::kLogoSize, formats::kLogoEntries);
  CheckPicture(in.caption_a, formats::kCaptionASize, formats::kCaptionAEntries);
  CheckPicture(in.caption_b, formats::kCaptionBSize, formats::kCaptionBEntries);
  CheckLength("end screen", in.end_screen, formats::kEndScreenBytes);
  CheckModule(in.module);

  std::vector<uint8_t> out;
  out.reserve(formats::kTailBytes);
  const auto& t = TailTable();
  Put(out, in.title_palette);
  Expect(out, t[1].what, t[1].offset);
  PutPicture(out, in.title);
  Expect(out, t[3].what, t[3].offset);
  PutPicture(out, in.logo);
  Expect(out, t[5].what, t[5].offset);
  PutPicture(out, in.caption_a);
  Expect(out, t[7].what, t[7].offset);
  PutPicture(out, in.caption_b);
  Expect(out, t[9].what, t[9].offset);
  Put(out, in.end_screen);
  Expect(out, t[10].what, formats::kTailGraphicsBytes);
  Put(out, in.module);
  Expect(out, "tail", formats::kTailBytes);
  return out;
}

}  // namespace plovika::tools
