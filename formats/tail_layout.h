// The data tail behind the program in PLOVIKA.EXE, in reading order: the title's palette and
// picture, the logo, the two captions, the end screen, then the module. The intro reads it at
// fixed sizes, the packer writes it and the art checker holds the pictures to the same sizes.
#pragma once

#include <cstdint>

namespace plovika::formats {

struct PictureSize {
  int32_t width;
  int32_t height;
};

inline constexpr int32_t kTitlePaletteBytes = 768;  // 256 entries of three components 0-63
// Before each picture's pixels: a 16-bit little-endian width, then an 8-bit height.
inline constexpr int32_t kPictureHeaderBytes = 3;
inline constexpr PictureSize kTitleSize{320, 192};
inline constexpr PictureSize kLogoSize{246, 46};
inline constexpr PictureSize kCaptionASize{282, 29};
inline constexpr PictureSize kCaptionBSize{153, 11};
inline constexpr int32_t kEndScreenBytes = 4000;  // 25 rows of 80 cells, character then attribute
inline constexpr int32_t kTailModuleBytes = 99304;

constexpr int32_t pixel_bytes(PictureSize s) { return s.width * s.height; }
constexpr int32_t picture_bytes(PictureSize s) { return kPictureHeaderBytes + pixel_bytes(s); }

// Where each picture's header starts, and the end screen and the module.
inline constexpr int32_t kTitleOffset = kTitlePaletteBytes;
inline constexpr int32_t kLogoOffset = kTitleOffset + picture_bytes(kTitleSize);
inline constexpr int32_t kCaptionAOffset = kLogoOffset + picture_bytes(kLogoSize);
inline constexpr int32_t kCaptionBOffset = kCaptionAOffset + picture_bytes(kCaptionASize);
inline constexpr int32_t kEndScreenOffset = kCaptionBOffset + picture_bytes(kCaptionBSize);
// Everything before the module: the pictures and the end screen.
inline constexpr int32_t kTailGraphicsBytes = kEndScreenOffset + kEndScreenBytes;
inline constexpr int32_t kTailModuleOffset = kTailGraphicsBytes;
inline constexpr int32_t kTailBytes = kTailGraphicsBytes + kTailModuleBytes;

static_assert(kLogoOffset == 62211);
static_assert(kCaptionAOffset == 73530);
static_assert(kCaptionBOffset == 81711);
static_assert(kEndScreenOffset == 83397);
static_assert(kTailGraphicsBytes == 87397);
static_assert(kTailBytes == 186701);

}  // namespace plovika::formats
