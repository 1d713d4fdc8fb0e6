// Fuzz target: any bytes as one of the packer's pictures, read as an indexed PNG and packed
// into the data tail beside well-formed other parts. The first byte chooses the picture
// (title, logo, caption A or B), the rest is the PNG file. Besides the sanitizers' own checks
// it traps when a packed tail has the wrong size or does not carry the picture where the
// table puts it, or when anything but the packer's own refusal ends a build.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "formats/module_layout.h"
#include "formats/tail_layout.h"
#include "tools/fuzz/fuzz_file.h"
#include "tools/fuzz/tail_inputs.h"
#include "tools/packer/indexed_png.h"
#include "tools/packer/tail_builder.h"

namespace plovika::tools {
namespace {

using fuzz::check;

struct Slot {
  TailPicture TailInputs::*picture;
  int32_t offset;
};
constexpr Slot kSlots[] = {{&TailInputs::title, formats::kTitleOffset},
                           {&TailInputs::logo, formats::kLogoOffset},
                           {&TailInputs::caption_a, formats::kCaptionAOffset},
                           {&TailInputs::caption_b, formats::kCaptionBOffset}};

void pack(const Slot& slot, const IndexedPicture& png) {
  TailInputs in = fuzz::well_formed_tail_inputs();
  TailPicture& p = in.*slot.picture;
  p = {p.name, png.width, png.height, png.pixels};
  if (slot.picture == &TailInputs::title) {
    for (size_t i = 0; i < png.palette.size() && i < in.title_palette.size(); ++i) {
      in.title_palette[i] = dac8_to_6(png.palette[i]);
    }
  }
  std::vector<uint8_t> tail = build_tail(in);
  check(tail.size() == static_cast<size_t>(formats::kTailBytes));
  const size_t at = static_cast<size_t>(slot.offset) + formats::kPictureHeaderBytes;
  check(std::equal(p.pixels.begin(), p.pixels.end(), tail.begin() + static_cast<long>(at)));
}

}  // namespace
}  // namespace plovika::tools

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika::tools;
  if (size == 0) return 0;
  if (!plovika::fuzz::write_file("FUZZ.PNG", data + 1, size - 1)) return 0;
  const Slot& slot = kSlots[data[0] % 4];
  IndexedPicture png;
  try {
    png = read_indexed_png(plovika::fuzz::own_folder() + "/FUZZ.PNG");
  } catch (const std::runtime_error&) {
    return 0;
  }
  plovika::fuzz::check(png.pixels.size() == static_cast<size_t>(png.width) * png.height);
  plovika::fuzz::check(png.palette.size() % 3 == 0 && png.palette.size() <= 768);
  try {
    pack(slot, png);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
