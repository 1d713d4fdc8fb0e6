// Every part of the data tail well-formed and as plain as it can be, for the fuzz targets and
// seeds that vary one part and need the others to pass: background pictures, a black palette,
// an empty end screen and a module of the tail's size whose header is `module_header`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/module_layout.h"
#include "formats/tail_layout.h"
#include "tools/packer/tail_builder.h"

namespace plovika::fuzz {

inline tools::TailPicture blank_picture(const char* name, formats::PictureSize size) {
  return {name, size.width, size.height,
          std::vector<uint8_t>(static_cast<size_t>(formats::pixel_bytes(size)), 0)};
}

// `module` is cut or padded with zeros to the tail's size; without one, the module is only
// the four-channel signature.
inline tools::TailInputs well_formed_tail_inputs(std::vector<uint8_t> module = {}) {
  tools::TailInputs in;
  in.title_palette.assign(formats::kTitlePaletteBytes, 0);
  in.title = blank_picture("title", formats::kTitleSize);
  in.logo = blank_picture("logo", formats::kLogoSize);
  in.caption_a = blank_picture("caption A", formats::kCaptionASize);
  in.caption_b = blank_picture("caption B", formats::kCaptionBSize);
  in.end_screen.assign(formats::kEndScreenBytes, 0);
  module.resize(formats::kTailModuleBytes, 0);
  if (std::all_of(module.begin(), module.end(), [](uint8_t b) { return b == 0; })) {
    std::memcpy(module.data() + formats::kTagOffset, formats::kFourChannelTag, formats::kTagBytes);
  }
  in.module = std::move(module);
  return in;
}

}  // namespace plovika::fuzz
