// Colours as the VGA's DAC and the pictures it shows hold them: one colour's red, green and
// blue, and a whole palette of 256 such entries.
#pragma once

#include <array>
#include <cstdint>

namespace plovika {

// One colour. Its scale is where it comes from: 0 to 63 for a DAC entry, 0 to 255 for a
// colour as a picture shows it.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr int kPaletteEntries = 256;
inline constexpr int kPaletteBytes = 3 * kPaletteEntries;

// The DAC's 256 entries of red, green and blue, each 0 to 63, in entry order.
using Palette = std::array<uint8_t, kPaletteBytes>;

}  // namespace plovika
