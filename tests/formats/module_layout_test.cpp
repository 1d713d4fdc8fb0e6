// The module format's cell packing, against bytes as trackers write them: the writers and the
// loader share it, so a slip in it would pass every round trip between them.
#include "formats/module_layout.h"

#include <gtest/gtest.h>

#include <array>

namespace plovika::formats {
namespace {

TEST(ModuleLayout, CellPacksAsTrackersWriteIt) {
  struct Case {
    ModuleCell cell;
    std::array<uint8_t, 4> bytes;
  } cases[] = {
      {{0, 0, 0, 0}, {0x00, 0x00, 0x00, 0x00}},
      {{428, 1, 0xC, 0x20}, {0x01, 0xAC, 0x1C, 0x20}},     // C-2, sample 1, volume 32
      {{113, 0x1F, 0xE, 0xCA}, {0x10, 0x71, 0xFE, 0xCA}},  // sample 31 spans both nibbles
      {{0xFFF, 0xFF, 0xF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
      {{0x800, 0x10, 0x0, 0x01}, {0x18, 0x00, 0x00, 0x01}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_cell(c.cell), c.bytes) << c.cell.period;
    ModuleCell back = decode_cell(c.bytes.data());
    EXPECT_EQ(back.period, c.cell.period);
    EXPECT_EQ(back.sample, c.cell.sample);
    EXPECT_EQ(back.effect, c.cell.effect);
    EXPECT_EQ(back.parameter, c.cell.parameter);
  }
}

}  // namespace
}  // namespace plovika::formats
