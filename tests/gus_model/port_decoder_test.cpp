// The port decoder: the card's port traffic, in every width the player may use, as voice ops.
#include <gtest/gtest.h>

#include "tests/gus_model/port_decoder.h"

namespace plovika::gus_model {
namespace {

constexpr uint16_t kBase = 0x240;

TEST(PortDecoder, SelectsRegistersAndDataBecomeOps) {
  GusPortDecoder d(kBase);
  d.out8(kBase + 0x102, 3);
  d.out8(kBase + 0x103, 0x0B);
  d.out16(kBase + 0x104, 0xD000);  // a 16-bit register in one word
  d.out8(kBase + 0x103, 0x01);
  d.out8(kBase + 0x104, 0xC2);  // ... or in two bytes, low first
  d.out8(kBase + 0x105, 0x00);
  d.out8(kBase + 0x103, 0x0C);
  d.out8(kBase + 0x105, 12);  // an 8-bit register at the high data port
  d.out8(kBase + 0x000, 1);   // the mix control is no voice operation
  d.in8(kBase + 0x000, 0xFF);
  d.out16(kBase + 0x102, 0x0905);  // voice 5 and register 09h in one word
  d.out16(kBase + 0x104, 0x5000);
  EXPECT_EQ(d.take(), (VoiceOps{{3, kSelect, 3},
                                {3, 0x0B, 0xD000},
                                {3, 0x01, 0x00C2},
                                {3, 0x0C, 12},
                                {5, kSelect, 5},
                                {5, 0x09, 0x5000}}));
  EXPECT_TRUE(d.take().empty());
}

TEST(PortDecoder, ReadsBackComeWithTheirValues) {
  GusPortDecoder d(kBase);
  d.out8(kBase + 0x102, 2);
  d.out8(kBase + 0x103, 0x8A);
  d.in8(kBase + 0x104, 0x34);
  d.in8(kBase + 0x105, 0x12);
  d.out8(kBase + 0x103, 0x8F);  // 8-bit, read at the high port
  d.in8(kBase + 0x105, 0xE0);
  EXPECT_EQ(d.take(), (VoiceOps{{2, kSelect, 2}, {2, 0x8A, 0x1234}, {2, 0x8F, 0xE0}}));
}

TEST(PortDecoder, OtherBasesArePassedOver) {
  GusPortDecoder d(kBase);
  d.out8(0x220 + 0x102, 1);
  d.out16(0x220 + 0x104, 0x1234);
  EXPECT_TRUE(d.take().empty());
}

}  // namespace
}  // namespace plovika::gus_model
