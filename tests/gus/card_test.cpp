// The player's card access against the emulated card: uploads by programmed I/O and DMA with
// their copies of the last byte, the split at a 256 KB bank, the DMA controller programming,
// the reset sequence and its latches, the completion wait's time-out and the voice operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/gus/card_rig.h"

namespace plovika {
namespace {

using gus_model::VoiceOp;
using gus_model::VoiceOps;
using gustest::CardRig;
using gustest::kPort;
using gustest::ramp;

// The block's bytes followed by `copies` copies of its last byte.
std::vector<uint8_t> with_copies(std::vector<uint8_t> block, int copies) {
  uint8_t last = block.back();
  block.insert(block.end(), copies, last);
  return block;
}

TEST(GusUpload, ABlockLandsAtItsAddressFollowedByCopiesOfItsLastByte) {
  struct Case {
    uint16_t dma;
    uint32_t address;
    uint32_t words;
    int copies;  // 1 by programmed I/O, 2 by DMA
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, 500, 1},         {1, 0, 500, 2},         {5, 0, 500, 2},
      {3, 0x1000, 500, 2},    {7, 0x20020, 500, 2},   {6, 0xFFC0, 500, 2},
      // No DMA channel reaches the card under latch 0: these go by programmed I/O.
      {2, 0, 500, 1},         {4, 0x40, 500, 1},
      // The longest sample, by an 8-bit and a 16-bit channel and by programmed I/O.
      {1, 0x80000, 32767, 2}, {5, 0x80000, 32767, 2}, {0, 0x80000, 32767, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("dma " + std::to_string(c.dma) + " at " + std::to_string(c.address));
    CardRig rig(c.dma);
    rig.card.GusReset();
    const std::vector<uint8_t> block = ramp(2 * c.words);
    const uint32_t used = 2 * c.words + c.copies;
    EXPECT_EQ(rig.card.GusUpload(rig.put(block), c.words, c.address), c.address + used);
    EXPECT_EQ(rig.card_memory(c.address, used), with_copies(block, c.copies));
    EXPECT_EQ(rig.card_memory(c.address + used, 1), std::vector<uint8_t>{0});
    if (c.address > 0) {
      EXPECT_EQ(rig.card_memory(c.address - 1, 1), std::vector<uint8_t>{0});
    }
    if (c.copies == 1 && c.dma != 0) {
      EXPECT_TRUE(rig.dma_counts(c.dma).empty());
    }
  }
}

TEST(GusUpload, ProgrammedIoWritesTheFullAddressBeforeEveryByte) {
  CardRig rig(0);
  const std::vector<uint8_t> block = ramp(6);
  rig.log.clear();
  // Across a 64 KB step of card memory, so the upper address bits change on the way.
  EXPECT_EQ(rig.card.GusUpload(rig.put(block), 3, 0x1FFFD), 0x20004u);
  std::string order;
  for (const PortAccess& a : rig.log) {
    if (!a.write) continue;
    if (a.port == kPort + 0x103 && a.value == 0x43) order += 'L';
    if (a.port == kPort + 0x103 && a.value == 0x44) order += 'H';
    if (a.port == kPort + 0x107) order += 'B';
  }
  EXPECT_EQ(order, "LHBLHBLHBLHBLHBLHBLHB");
  EXPECT_EQ(rig.register_values(0x43),
            (std::vector<uint16_t>{0xFFFD, 0xFFFE, 0xFFFF, 0x0000, 0x0001, 0x0002, 0x0003}));
  EXPECT_EQ(rig.register_values(0x44), (std::vector<uint16_t>{1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(rig.writes_at(0x107), with_copies(block, 1));
}

TEST(GusUpload, ABlockReachingTheNextBankGoesInTwoDmaBlocksTheFirstEndingAtTheBoundary) {
  struct Block {
    uint16_t card_register;  // register 42h as the card takes it
    uint16_t count;          // as programmed into the controller
  };
  struct Case {
    uint16_t dma;
    uint32_t address;
    uint32_t words;
    std::vector<Block> blocks;
  };
  const Case cases[] = {
      // 512 bytes up to the boundary, then the other 488 with the two copies.
      {1, 0x3FE00, 500, {{0x3FE0, 511}, {0x4000, 489}}},
      {5, 0x3FE00, 500, {{0x1FF0, 255}, {0x4000, 244}}},
      // The block ends at the boundary: only the copies go into the next bank.
      {1, 0x3FC00, 512, {{0x3FC0, 1023}, {0x4000, 1}}},
      {5, 0x3FC00, 512, {{0x1FE0, 511}, {0x4000, 0}}},
      // The second copy is the bank's last byte: one block.
      {1, 0x3FC00, 511, {{0x3FC0, 1023}}},
      {6, 0xBFFE0, 500, {{0x9FFF, 15}, {0xC000, 484}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dma " + std::to_string(c.dma) + " at " + std::to_string(c.address));
    CardRig rig(c.dma);
    rig.card.GusReset();
    const std::vector<uint8_t> block = ramp(2 * c.words);
    rig.log.clear();
    EXPECT_EQ(rig.card.GusUpload(rig.put(block), c.words, c.address), c.address + 2 * c.words + 2);
    std::vector<uint16_t> card_registers, counts;
    for (const Block& b : c.blocks) {
      card_registers.push_back(b.card_register);
      counts.push_back(b.count);
    }
    EXPECT_EQ(rig.register_values(0x42), card_registers);
    EXPECT_EQ(rig.dma_counts(c.dma), counts);
    EXPECT_EQ(rig.card_memory(c.address, 2 * c.words + 2), with_copies(block, 2));
  }
}

TEST(GusDmaBlock, ProgramsTheControllerWithByteOrWordAddressAndCount) {
  struct Case {
    uint16_t dma;
    uint16_t offset;  // of the source in its 64 KB page
    uint32_t bytes;
    uint16_t address;  // what the controller gets, relative to the page's own
    uint16_t count;
    uint8_t control;  // register 41h
  };
  const Case cases[] = {
      {1, 0x3450, 1002, 0x3450, 1001, 0x21},
      {3, 0x0000, 65536, 0x0000, 65535, 0x21},
      {5, 0x3450, 1002, 0x1A28, 500, 0x25},
      {7, 0x0000, 65536, 0x0000, 32767, 0x25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dma " + std::to_string(c.dma));
    CardRig rig(c.dma);
    rig.card.GusReset();
    const std::vector<uint8_t> source = ramp(c.offset + c.bytes);
    const uint32_t page_start = rig.put(source);
    rig.log.clear();
    rig.card.GusDmaBlock(page_start + c.offset, c.bytes, 0x100);
    const DmaPorts ch = dma_ports(c.dma);
    const bool wide = c.dma >= 4;
    const auto page = static_cast<uint8_t>(page_start >> 16);
    const uint16_t base = wide ? static_cast<uint16_t>(page_start >> 1) : 0;
    const auto address = static_cast<uint16_t>(base + c.address);
    const auto n = static_cast<uint8_t>(c.dma & 3);
    std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {ch.single_mask, static_cast<uint8_t>(4 | n)},
        {ch.mode, static_cast<uint8_t>(0x48 | n)},
        {ch.clear_flip_flop, 0},
        {ch.address, static_cast<uint8_t>(address)},
        {ch.address, static_cast<uint8_t>(address >> 8)},
        {ch.count, static_cast<uint8_t>(c.count)},
        {ch.count, static_cast<uint8_t>(c.count >> 8)},
        {ch.page, page},
        {ch.single_mask, n}};
    std::vector<std::pair<uint16_t, uint8_t>> programmed;
    for (const PortAccess& a : rig.log) {
      bool channel_port = a.port == ch.single_mask || a.port == ch.mode ||
                          a.port == ch.clear_flip_flop || a.port == ch.address ||
                          a.port == ch.count || a.port == ch.page;
      if (a.write && channel_port) programmed.emplace_back(a.port, static_cast<uint8_t>(a.value));
    }
    EXPECT_EQ(programmed, expected);
    EXPECT_EQ(rig.register_values(0x41).front(), c.control);
    EXPECT_EQ(rig.card_memory(0x100, c.bytes),
              std::vector<uint8_t>(source.begin() + c.offset, source.end()));
  }
}

TEST(GusDmaBlock, ATransferThatNeverCompletesEndsAfterItsCountOfStatusReads) {
  // No card answers at the port: nothing takes the bytes, so terminal count never comes.
  Machine m;
  GusCard card(m);
  card.configure(kPort, 5);
  int status_reads = 0;
  m.bus().watch([&](const PortAccess& a) { status_reads += !a.write && a.port == 0xD0; });
  card.GusDmaBlock(0x20000, 1002, 0);
  EXPECT_EQ(status_reads, 8388608 / 256);
}

// The writes to mix control, the latch port and register control, in order.
std::vector<std::pair<uint16_t, uint8_t>> latch_traffic(const CardRig& rig) {
  std::vector<std::pair<uint16_t, uint8_t>> v;
  for (const PortAccess& a : rig.log) {
    uint16_t offset = static_cast<uint16_t>(a.port - kPort);
    if (a.write && (offset == 0x0 || offset == 0xB || offset == 0xF)) {
      v.emplace_back(offset, static_cast<uint8_t>(a.value));
    }
  }
  return v;
}

TEST(GusReset, ProgramsTheLatchesForItsDmaChannel) {
  const std::pair<uint16_t, uint8_t> cases[] = {{1, 1}, {2, 0}, {3, 2}, {4, 0},
                                                {5, 3}, {6, 4}, {7, 5}};
  for (auto [dma, latch] : cases) {
    SCOPED_TRACE("dma " + std::to_string(dma));
    CardRig rig(dma);
    rig.card.GusReset();
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {
        {0xF, 5},    {0x0, 3},
        {0xB, 0},    {0xF, 0},
        {0x0, 3},    {0xB, static_cast<uint8_t>(latch | 0xC0)},
        {0x0, 0x43}, {0xB, 0x45},
        {0x0, 3},    {0xB, static_cast<uint8_t>(latch | 0x40)},
        {0x0, 0x43}, {0xB, 0x45},
        {0x0, 9}};
    EXPECT_EQ(latch_traffic(rig), expected);
  }
}

TEST(GusReset, WithoutADmaChannelNeverTouchesTheLatchesOrTheControllers) {
  CardRig rig(0);
  rig.card.GusReset();
  rig.card.GusUpload(rig.put(ramp(1000)), 500, 0);
  EXPECT_TRUE(latch_traffic(rig).empty());
  for (const PortAccess& a : rig.log) {
    bool controller = a.port < 0x10 || (a.port >= 0x80 && a.port < 0x90) ||
                      (a.port >= 0xC0 && a.port < 0xE0);
    EXPECT_FALSE(controller) << a.port;
  }
}

TEST(GusReset, RunsEveryStepInOrderAndLeavesFourteenSilentVoicesRunning) {
  CardRig rig(5);
  rig.card.GusReset();
  auto global = [](uint16_t reg, uint16_t value) { return VoiceOp{0, reg, value}; };
  VoiceOps expected = {global(0x4C, 0), global(0x4C, 1), global(0x41, 0),
                       global(0x45, 0), global(0x49, 0), global(0x0E, 0xCD)};
  VoiceOps reads = {global(0x41, 0), global(0x49, 0), global(0x8F, 0)};
  expected.insert(expected.end(), reads.begin(), reads.end());
  for (int v = 31; v >= 0; --v) {
    auto voice = static_cast<uint8_t>(v);
    expected.push_back({voice, gus_model::kSelect, voice});
    expected.push_back({voice, 0x00, 3});
    expected.push_back({voice, 0x0D, 3});
  }
  // The latch sequence selects voice 0 twice.
  expected.push_back({0, gus_model::kSelect, 0});
  expected.push_back({0, gus_model::kSelect, 0});
  expected.insert(expected.end(), reads.begin(), reads.end());
  expected.push_back(global(0x4C, 3));
  for (uint8_t v = 0; v < 14; ++v) {
    expected.push_back({v, gus_model::kSelect, v});
    expected.push_back({v, 0x06, 0x3F});
    expected.push_back({v, 0x09, 0x5000});
  }
  VoiceOps ops = rig.ops();
  // What the acknowledging reads return is the card's business.
  for (VoiceOp& op : ops) {
    if (op.reg == 0x41 || op.reg == 0x49 || op.reg == 0x8F) op.value = 0;
  }
  EXPECT_EQ(gus_model::describe(ops), gus_model::describe(expected));
  // The waits: 10 reads of mix control after each reset write and each voice.
  int waits = 0;
  for (const PortAccess& a : rig.log) waits += !a.write && a.port == kPort;
  EXPECT_EQ(waits, 10 * (2 + 32 + 14));
  EXPECT_EQ(rig.m.gus()->output_rate(), 44100u);
}

TEST(GusVoice, AddressesGoInTheCardsFormatAndReadBack) {
  CardRig rig(5);
  rig.card.GusReset();
  rig.log.clear();
  rig.card.select_voice(3);
  rig.card.set_current_address(0x12345);
  rig.card.set_end_address(0xFFFFF);
  rig.card.set_loop_start(0x00080);
  const VoiceOps expected = {{3, gus_model::kSelect, 3}, {3, 0x0A, 0x0246}, {3, 0x0B, 0x8A00},
                             {3, 0x04, 0x1FFF},          {3, 0x05, 0xFE00}, {3, 0x02, 0x0001},
                             {3, 0x03, 0x0000}};
  EXPECT_EQ(gus_model::describe(rig.ops()), gus_model::describe(expected));
  EXPECT_EQ(rig.card.current_address_low16(), 0x2345);
}

TEST(GusVoice, RampRunsUpOrDownBetweenTheHighBytesOfTheTwoVolumes) {
  struct Case {
    uint16_t from, to;
    uint16_t direction;
  };
  const Case cases[] = {{0x5000, 0xEF80, 0x00}, {0xEF80, 0x5000, 0x40}, {0x8000, 0x8000, 0x40}};
  for (const Case& c : cases) {
    CardRig rig(5);
    rig.card.ramp_volume(c.from, c.to);
    const auto low = static_cast<uint16_t>(std::min(c.from, c.to) >> 8);
    const auto high = static_cast<uint16_t>(std::max(c.from, c.to) >> 8);
    const VoiceOps expected = {
        {0, 0x0D, 3}, {0, 0x07, low}, {0, 0x08, high}, {0, 0x0D, c.direction}};
    EXPECT_EQ(gus_model::describe(rig.ops()), gus_model::describe(expected));
  }
}

TEST(GusVoice, VolumeAtOnceStopsTheRampFirst) {
  CardRig rig(5);
  rig.card.select_voice(2);
  rig.card.set_volume(0xC000);
  rig.card.set_voice_control(kGusVoiceLoop);
  const VoiceOps expected = {
      {2, gus_model::kSelect, 2}, {2, 0x0D, 3}, {2, 0x09, 0xC000}, {2, 0x00, 8}};
  EXPECT_EQ(gus_model::describe(rig.ops()), gus_model::describe(expected));
}

}  // namespace
}  // namespace plovika
