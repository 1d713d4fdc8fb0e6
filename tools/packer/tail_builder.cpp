#include "tools/packer/tail_builder.h"

#include <stdexcept>

namespace plovika::tools {

namespace {

[[noreturn]] void Refuse(const std::string& what) { throw std::runtime_error(what); }

std::set<uint8_t> Range(std::set<uint8_t> s, int first, int last) {
  for (int i = first; i <= last; ++i) s.insert(static_cast<uint8_t>(i));
  return s;
}

void CheckPicture(const TailPicture& p, int width, int height) {
  if (p.width != width || p.height != height) {
    Refuse(p.name + " is " + std::to_string(p.width) + " x " + std::to_string(p.height) +
           ", it must be " + std::to_string(width) + " x " + std::to_string(height));
  }
  if (p.pixels.size() != static_cast<size_t>(width) * height) {
    Refuse(p.name + ": pixel count does not match its size");
  }
  std::set<uint8_t> allowed = AllowedEntries(p.name);
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    if (!allowed.count(p.pixels[i])) {
      Refuse(p.name + ": colour " + std::to_string(p.pixels[i]) + " at (" +
             std::to_string(i % width) + ", " + std::to_string(i / width) +
             ") is not one of its palette entries");
    }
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

}  // namespace

std::set<uint8_t> AllowedEntries(const std::string& picture) {
  if (picture == "title") return Range({}, 0, 31);
  if (picture == "logo") return Range({0, 190, 195}, 197, 217);
  if (picture == "caption A") return Range({0, 190, 196, 209}, 218, 226);
  if (picture == "caption B") return Range({0}, 191, 194);
  Refuse("unknown picture " + picture);
}

const std::vector<TailField>& TailTable() {
  static const std::vector<TailField> table = {
      {"title palette", 0, 768},     {"title header", 768, 3},
      {"title pixels", 771, 61440},  {"logo header", 62211, 3},
      {"logo pixels", 62214, 11316}, {"caption A header", 73530, 3},
      {"caption A pixels", 73533, 8178}, {"caption B header", 81711, 3},
      {"caption B pixels", 81714, 1683}, {"end screen", 83397, 4000},
      {"module", 87397, 99304},
  };
  return table;
}

std::vector<uint8_t> BuildTail(const TailInputs& in) {
  if (in.title_palette.size() != 768) Refuse("title palette must hold 768 bytes");
  for (size_t i = 0; i < 768; ++i) {
    if (in.title_palette[i] > 63) {
      Refuse("title palette entry " + std::to_string(i / 3) + " has a component above 63");
    }
  }
  CheckPicture(in.title, 320, 192);
  CheckPicture(in.logo, 246, 46);
  CheckPicture(in.caption_a, 282, 29);
  CheckPicture(in.caption_b, 153, 11);
  if (in.end_screen.size() != 4000) {
    Refuse("end screen is " + std::to_string(in.end_screen.size()) + " bytes, it must be 4000");
  }
  if (in.module.size() != kModuleSize) {
    Refuse("module is " + std::to_string(in.module.size()) + " bytes, it must be 99304");
  }
  if (std::string(in.module.begin() + 1080, in.module.begin() + 1084) != "M.K.") {
    Refuse("module has no \"M.K.\" signature at offset 1080");
  }

  std::vector<uint8_t> out;
  out.reserve(kTailSize);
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
  Expect(out, t[10].what, kGraphicsSize);
  Put(out, in.module);
  Expect(out, "tail", kTailSize);
  return out;
}

}  // namespace plovika::tools
