// Fuzz target: any bytes as one of the packer's pictures, read as an indexed PNG and packed
// into the data tail beside well-formed other parts. The first byte chooses the picture
// (title, logo, caption A or B), the rest is the PNG file, whose chunks get their CRCs made
// right before it is read: libpng would refuse nearly every mutated chunk on its CRC, before
// the packer's own checks of size, depth and palette see it. Besides the sanitizers' own checks
// it traps when a packed tail has the wrong size or does not carry the picture where the
// table puts it, or when anything but the packer's own refusal ends a build.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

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

constexpr size_t kSignatureBytes = 8;
constexpr size_t kChunkFrameBytes = 12;  // length, type and CRC around the chunk's data

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The file with the CRC of every whole chunk computed over its type and data, as a writer
// would; a last chunk cut short stays as it is.
std::vector<uint8_t> with_chunk_crcs(const uint8_t* data, size_t size) {
  std::vector<uint8_t> png(data, data + size);
  for (size_t at = kSignatureBytes; at + kChunkFrameBytes <= png.size();) {
    const uint32_t length = be32(&png[at]);
    if (length > png.size() - at - kChunkFrameBytes) break;
    const auto crc = static_cast<uint32_t>(crc32(0, &png[at + 4], length + 4));
    for (int k = 0; k < 4; ++k)
      png[at + 8 + length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    at += kChunkFrameBytes + length;
  }
  return png;
}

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
  const std::vector<uint8_t> file = with_chunk_crcs(data + 1, size - 1);
  if (!plovika::fuzz::write_file("FUZZ.PNG", file.data(), file.size())) return 0;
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
