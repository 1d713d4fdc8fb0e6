// The Sound Blaster card access against the emulated PC: the ports its settings give, the time
// constants, the DMA programming with its page carry, and the play position.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/dma.h"
#include "sound/sb/sb_card.h"
#include "tests/sb/sb_rig.h"

namespace plovika {
namespace {

using sbtest::PortSpy;

TEST(SbCard, SettingsDeriveThePortsAndTouchNothing) {
  Machine m;
  SbCard card(m);
  Time before = m.now();
  card.configure(0x220, 1, 22222, 7, kCardSb);
  EXPECT_EQ(m.now(), before);  // every port access would have taken time
  EXPECT_EQ(card.settings().mixer_index, 0x224);
  EXPECT_EQ(card.settings().mixer_data, 0x225);
  EXPECT_EQ(card.settings().reset, 0x226);
  EXPECT_EQ(card.settings().read_data, 0x22A);
  EXPECT_EQ(card.settings().write, 0x22C);
  EXPECT_EQ(card.settings().read_status, 0x22E);
}

TEST(TimeConstant, MonoAndStereo) {
  struct Case {
    uint16_t rate;
    uint8_t mono, stereo;
  } cases[] = {{22222, 211, 234}, {22000, 211, 234}, {11025, 166, 211}, {4000, 6, 131}};
  for (const Case& c : cases) {
    EXPECT_EQ(time_constant_for(c.rate, false), c.mono) << c.rate;
    EXPECT_EQ(time_constant_for(c.rate, true), c.stereo) << c.rate;
  }
}

TEST(ProgramDma, PageTakesTheCarryOfTheAddress) {
  Machine m;
  SbCard card(m);
  card.configure(0x220, 1, 22222, 7, kCardSb);
  uint32_t ring = linear(0x1FFF, 0x4000);  // 0x23FF0
  card.ProgramDma(ring, 6944);
  EXPECT_EQ(card.dma_page(), 0x02);
  EXPECT_EQ(card.dma_address(), 0x3FF0);
  EXPECT_EQ(m.dma().physical_address(1), 0x23FF0u);
  EXPECT_EQ(m.dma().current_count(1), 6943);
  EXPECT_FALSE(m.dma().masked(1));

  // The order: mask, mode, flip-flop, address, count, page, unmask.
  PortSpy dma(m, 0x00, 0x0F);
  PortSpy pages(m, 0x80, 0x8F);
  card.ProgramDma(ring, 6944);
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {
      {0x0A, 0x05}, {0x0B, 0x59}, {0x0C, 0x00}, {0x02, 0xF0},
      {0x02, 0x3F}, {0x03, 0x1F}, {0x03, 0x1B}, {0x0A, 0x01}};
  EXPECT_EQ(dma.writes, expected);
  EXPECT_EQ(pages.writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x83, 0x02}}));
}

TEST(ReadPlayPosition, OffsetFromTheRingStartMadeEven) {
  Machine m;
  SbCard card(m);
  card.configure(0x220, 3, 22222, 7, kCardSb);
  card.ProgramDma(linear(0x1FFF, 0x4000), 6944);
  for (int i = 0; i < 1001; ++i) ASSERT_TRUE(m.dma().read_unit(3));  // the card's pulls
  EXPECT_EQ(card.ReadPlayPosition(), 1000);
}

}  // namespace
}  // namespace plovika
