// The DMA controllers as a program programs them through their ports and a device pulls units:
// auto-initialise and single transfers, terminal count, word channels, page wrap, the byte
// flip-flop, and the catch-up that lets a lazy device be exact when the program looks.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dma.h"
#include "platform/dma_ports.h"
#include "platform/machine.h"

namespace plovika {
namespace {

constexpr uint8_t kSingleRead = 0x48, kAutoInitRead = 0x58, kSingleWrite = 0x44;
constexpr uint8_t kDecrement = 0x20;

TEST(Dma, AutoInitialiseWrapsAndShowsItsPlaceMidTransfer) {
  Machine m;
  for (uint8_t i = 0; i < 10; ++i) m.memory().write8(0x21000 + i, i);
  program_dma(m, 1, kAutoInitRead, 0x02, 0x1000, 9);
  std::vector<int> values, terminal_at;
  for (int i = 0; i < 25; ++i) {
    auto unit = m.dma().read_unit(1);
    ASSERT_TRUE(unit) << "an auto-initialising channel never masks itself";
    values.push_back(unit->value);
    if (unit->terminal_count) terminal_at.push_back(i);
    if (i == 12) {
      EXPECT_EQ(read_dma_word(m, 0x02, 0x0C), 0x1003) << "13 units: one wrap and three more";
      EXPECT_EQ(read_dma_word(m, 0x03, 0x0C), 6);
    }
  }
  EXPECT_EQ(values[9], 9);
  EXPECT_EQ(values[10], 0);
  EXPECT_EQ(values[24], 4);
  EXPECT_EQ(terminal_at, (std::vector<int>{9, 19}));
  EXPECT_EQ(m.in8(0x08) & 0x0F, 0x02) << "terminal count of channel 1";
  EXPECT_EQ(m.in8(0x08) & 0x0F, 0) << "reading the status cleared it";
}

TEST(Dma, SingleTransferMasksItselfAtTerminalCount) {
  Machine m;
  m.memory().write8(0x5000, 0xAB);
  program_dma(m, 3, kSingleRead, 0x00, 0x5000, 3);
  for (int i = 0; i < 4; ++i) {
    auto unit = m.dma().read_unit(3);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->terminal_count, i == 3);
  }
  EXPECT_FALSE(m.dma().read_unit(3));
  EXPECT_TRUE(m.dma().masked(3));
  EXPECT_EQ(m.in8(0x08) & 0x0F, 0x08);
  EXPECT_EQ(read_dma_word(m, 0x07, 0x0C), 0xFFFF) << "the count ran out past 0";
  EXPECT_EQ(read_dma_word(m, 0x06, 0x0C), 0x5004);
}

TEST(Dma, AddressesWrapInsideTheirPage) {
  struct Case {
    int channel;
    uint8_t mode, page;
    uint16_t address;
    uint32_t first, second;  // physical addresses of two successive units
  } cases[] = {
      {1, kSingleRead, 0x01, 0xFFFF, 0x1FFFF, 0x10000},               // no carry into the page
      {2, kSingleRead | kDecrement, 0x03, 0x0000, 0x30000, 0x3FFFF},  // nor a borrow
      {5, kSingleRead, 0x03, 0x8000, 0x30000, 0x30002},  // words; page bit 0 is not used
      {6, kSingleRead, 0x04, 0xFFFF, 0x5FFFE, 0x40000},  // 128 KiB word pages
      {7, kSingleRead | kDecrement, 0x02, 0x0000, 0x20000, 0x3FFFE},
  };
  for (const Case& c : cases) {
    Machine m;
    program_dma(m, c.channel, c.mode, c.page, c.address, 10);
    bool words = c.channel >= 4;
    for (uint32_t at : {c.first, c.second}) {
      EXPECT_EQ(m.dma().physical_address(c.channel), at) << "channel " << c.channel;
      m.memory().write16(at, static_cast<uint16_t>(at >> 1));
      auto unit = m.dma().read_unit(c.channel);
      ASSERT_TRUE(unit);
      EXPECT_EQ(unit->value, words ? static_cast<uint16_t>(at >> 1) : (at >> 1) & 0xFF)
          << "channel " << c.channel << " at " << std::hex << at;
    }
  }
}

TEST(Dma, FlipFlopOrdersTheBytesOfEveryRegister) {
  Machine m;
  m.out8(0x0C, 0);
  m.out8(0x02, 0x34);
  m.out8(0x03, 0x12);  // the flip-flop is shared: this is the count's high byte
  m.out8(0x03, 0x78);
  m.out8(0x0C, 0);
  EXPECT_EQ(m.in8(0x02), 0x34);
  m.out8(0x0C, 0);  // clearing in the middle starts again at the low byte
  EXPECT_EQ(m.in8(0x03), 0x78);
  EXPECT_EQ(m.in8(0x03), 0x12);
  m.out8(0x02, 0x99);  // the next write after a read is a low byte again
  m.out8(0x0D, 0);     // master clear: flip-flop cleared, all masked
  EXPECT_EQ(m.in8(0x02), 0x99);
  m.out8(0x0E, 0);
  EXPECT_FALSE(m.dma().masked(0));
  m.out8(0x0F, 0x0A);
  EXPECT_FALSE(m.dma().masked(0));
  EXPECT_TRUE(m.dma().masked(1));
  m.out8(0x0D, 0);
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(m.dma().masked(c));
}

TEST(Dma, DirectionDecidesWhetherMemoryIsTouched) {
  Machine m;
  m.memory().write8(0x7000, 0x55);
  program_dma(m, 0, kSingleWrite, 0x00, 0x7000, 1);
  EXPECT_EQ(m.dma().read_unit(0)->value, 0xFF) << "a write cycle puts no memory on the bus";
  EXPECT_TRUE(m.dma().write_unit(0, 0x66));
  EXPECT_EQ(m.memory().read8(0x7000), 0x55);
  EXPECT_EQ(m.memory().read8(0x7001), 0x66);
  EXPECT_FALSE(m.dma().write_unit(0, 0x77)) << "masked after terminal count";
  program_dma(m, 0, kSingleRead, 0x00, 0x7000, 0);
  EXPECT_TRUE(m.dma().write_unit(0, 0x77));
  EXPECT_EQ(m.memory().read8(0x7000), 0x55) << "a read cycle does not write memory";
  program_dma(m, 0, kSingleRead, 0x20, 0x0000, 0);
  EXPECT_EQ(m.dma().read_unit(0)->value, 0xFF) << "nothing answers above 1 MiB";
}

TEST(Dma, LazyDeviceCatchesUpBeforeTheProgramLooks) {
  // A device that pulls one byte per 10 us of virtual time, but only when asked to catch up.
  Machine m;
  program_dma(m, 1, kAutoInitRead, 0x01, 0x0000, 999);
  Time pulled_to = m.now();
  m.dma().set_catch_up(1, [&] {
    for (; pulled_to + 10 * kMicrosecond <= m.now(); pulled_to += 10 * kMicrosecond) {
      m.dma().read_unit(1);
    }
  });
  m.advance(5 * kMillisecond);
  EXPECT_EQ(read_dma_word(m, 0x02, 0x0C), 500);
  m.advance(5 * kMillisecond);
  EXPECT_EQ(m.in8(0x08) & 0x02, 0x02) << "the 1,000th unit came before the status read";
  m.dma().set_catch_up(1, {});
}

// Two machines programmed alike, one pulled unit by unit and one in blocks of assorted sizes:
// the data, the registers a program can read and the status must never differ between them.
TEST(Dma, BlockReadsMatchUnitReads) {
  constexpr uint8_t kCascadeMode = 0xC0;
  struct Case {
    const char* what;
    int channel;
    uint8_t mode, page;
    uint16_t address, count;
    uint8_t command = 0;
  } cases[] = {
      {"auto-init, many terminal counts", 1, kAutoInitRead, 0x02, 0x1000, 9},
      {"single, wraps inside its page", 1, kSingleRead, 0x01, 0xFFF0, 40},
      {"single, downwards through 0", 2, kSingleRead | kDecrement, 0x03, 0x0005, 20},
      {"auto-init downwards", 3, kAutoInitRead | kDecrement, 0x04, 0x0100, 300},
      {"a whole 64 KiB page, auto-init", 1, kAutoInitRead, 0x05, 0x0000, 0xFFFF},
      {"words, wrapping their 128 KiB page", 5, kAutoInitRead, 0x02, 0xFFF0, 50},
      {"words downwards", 7, kSingleRead | kDecrement, 0x06, 0x0010, 30},
      {"a write cycle puts no memory on the bus", 0, kSingleWrite, 0x00, 0x7000, 12},
      {"nothing above 1 MiB", 1, kAutoInitRead, 0x20, 0x0000, 15},
      {"words above 1 MiB", 6, kSingleRead, 0x10, 0xFFF8, 15},
      {"cascade moves nothing", 1, kCascadeMode, 0x02, 0x0000, 15},
      {"disabled controller moves nothing", 2, kSingleRead, 0x02, 0x0000, 15, 0x04},
  };
  const size_t sizes[] = {1, 2, 5, 16, 255, 4096, 70000, 3, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine by_unit, by_block;
    for (Machine* m : {&by_unit, &by_block}) {
      for (uint32_t a = 0; a < Memory::kSize; ++a) {
        m->memory().write8(a, static_cast<uint8_t>((a * 2654435761u) >> 24));  // no period
      }
      program_dma(*m, c.channel, c.mode, c.page, c.address, c.count);
      m->out8(c.channel < 4 ? 0x08 : 0xD0, c.command);
    }
    const size_t unit_bytes = c.channel < 4 ? 1 : 2;
    const DmaPorts p = dma_ports(c.channel);
    for (int round = 0; round < 3; ++round) {
      for (size_t want : sizes) {
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < want; ++i) {
          auto unit = by_unit.dma().read_unit(c.channel);
          if (!unit) break;
          expected.push_back(static_cast<uint8_t>(unit->value));
          if (unit_bytes == 2) expected.push_back(static_cast<uint8_t>(unit->value >> 8));
          if (unit->terminal_count) break;
        }
        std::vector<uint8_t> got(want * unit_bytes, 0x5A);
        size_t moved = by_block.dma().read_block(c.channel, got.data(), want);
        got.resize(moved * unit_bytes);
        ASSERT_EQ(got, expected) << "round " << round << ", block of " << want;
        ASSERT_EQ(by_block.dma().current_address(c.channel),
                  by_unit.dma().current_address(c.channel));
        ASSERT_EQ(by_block.dma().current_count(c.channel), by_unit.dma().current_count(c.channel));
        ASSERT_EQ(by_block.dma().masked(c.channel), by_unit.dma().masked(c.channel));
        ASSERT_EQ(by_block.in8(p.status), by_unit.in8(p.status));
      }
    }
  }
}

}  // namespace
}  // namespace plovika
