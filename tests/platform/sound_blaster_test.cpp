// The emulated card alone, driven through its ports: reset and its answer, busy and
// data-available bits, version, transfers at the time-constant rate with their interrupt, the
// PCM the host gets, the speaker, the Pro's mixer chip and stereo byte order.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/dma.h"
#include "platform/sound_blaster.h"
#include "tests/support/sb_support.h"

namespace plovika {
namespace {

using sbtest::card_config;
using sbtest::PcmRecorder;

constexpr uint16_t kBase = 0x220;
constexpr uint16_t kReset = kBase + 0x6, kRead = kBase + 0xA, kWrite = kBase + 0xC,
                   kStatus = kBase + 0xE, kMixIndex = kBase + 0x4, kMixData = kBase + 0x5;

class SoundBlasterTest : public ::testing::Test {
 protected:
  void build(SoundCard model) {
    m = std::make_unique<Machine>(card_config(model));
    m->attach_host(&host);
    m->set_vector(0x0F, {&count_irq, this});
    m->out8(0x21, static_cast<uint8_t>(m->in8(0x21) & ~0x80));  // IRQ 7 open
  }
  static void count_irq(void* self) {
    auto& t = *static_cast<SoundBlasterTest*>(self);
    ++t.irqs;
    t.irq_times.push_back(t.m->now());
    t.irq_bytes.push_back(t.m->sound_blaster()->dma_bytes_played());
    if (t.ack_in_irq) t.m->in8(kStatus);
    t.m->out8(0x20, 0x20);
  }
  void reset() {
    m->out8(kReset, 1);
    m->advance(3 * kMicrosecond);
    m->out8(kReset, 0);
    m->advance(100 * kMicrosecond);
    ASSERT_EQ(m->in8(kRead), 0xAA);
  }
  void dsp(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      while (m->in8(kWrite) & 0x80) {
      }
      m->out8(kWrite, b);
    }
  }
  void mixer(uint8_t index, uint8_t value) {
    m->out8(kMixIndex, index);
    m->out8(kMixData, value);
  }
  // DMA channel 1 reading `bytes` from 0x20000, single transfer, optionally auto-initialised.
  void ProgramDma(const std::vector<uint8_t>& bytes, bool auto_init = false) {
    for (uint32_t i = 0; i < bytes.size(); ++i) m->memory().write8(0x20000 + i, bytes[i]);
    auto count = static_cast<uint16_t>(bytes.size() - 1);
    m->out8(0x0A, 0x05);
    m->out8(0x0B, auto_init ? 0x59 : 0x49);
    m->out8(0x0C, 0);
    m->out8(0x02, 0x00);
    m->out8(0x02, 0x00);
    m->out8(0x03, static_cast<uint8_t>(count));
    m->out8(0x03, static_cast<uint8_t>(count >> 8));
    m->out8(0x83, 0x02);
    m->out8(0x0A, 0x01);
  }
  uint16_t read_word(uint16_t port) {
    m->out8(0x0C, 0);
    uint8_t lo = m->in8(port);
    return static_cast<uint16_t>(lo | m->in8(port) << 8);
  }
  // The frames of the host's PCM that are not silence, from the first such frame on.
  std::vector<std::pair<int16_t, int16_t>> sound_played() {
    m->sound_blaster()->render_to_now();
    std::vector<std::pair<int16_t, int16_t>> s;
    size_t i = 0;
    while (i < host.frames() && host.left(i) == 0 && host.right(i) == 0) ++i;
    for (; i < host.frames(); ++i) s.emplace_back(host.left(i), host.right(i));
    return s;
  }

  PcmRecorder host;
  std::unique_ptr<Machine> m;
  int irqs = 0;
  std::vector<Time> irq_times;
  std::vector<uint64_t> irq_bytes;  // DMA bytes the card had taken at each interrupt
  bool ack_in_irq = true;
};

TEST_F(SoundBlasterTest, ResetAnswersAAhAfterAMoment) {
  build(kCardSb);
  m->out8(kReset, 1);
  m->out8(kReset, 0);
  EXPECT_FALSE(m->in8(kStatus) & 0x80);  // not yet
  m->advance(25 * kMicrosecond);
  EXPECT_TRUE(m->in8(kStatus) & 0x80);
  EXPECT_EQ(m->in8(kRead), 0xAA);
  EXPECT_FALSE(m->in8(kStatus) & 0x80);  // the byte has been taken
  EXPECT_FALSE(m->sound_blaster()->speaker_on());
}

TEST_F(SoundBlasterTest, NoCardAtAnotherPort) {
  build(kCardSb);
  m->out8(0x246, 1);
  m->out8(0x246, 0);
  m->advance(kMillisecond);
  EXPECT_EQ(m->in8(0x24E), 0xFF);
  EXPECT_EQ(m->in8(0x24A), 0xFF);
}

TEST_F(SoundBlasterTest, VersionAndBusyBit) {
  struct Case {
    SoundCard model;
    uint8_t major, minor;
  } cases[] = {{kCardSb, 2, 1}, {kCardSbPro, 3, 2}};
  for (const Case& c : cases) {
    build(c.model);
    reset();
    EXPECT_FALSE(m->in8(kWrite) & 0x80);
    m->out8(kWrite, 0xE1);
    EXPECT_TRUE(m->in8(kWrite) & 0x80);  // busy for a moment after a write
    m->advance(10 * kMicrosecond);
    EXPECT_FALSE(m->in8(kWrite) & 0x80);
    EXPECT_TRUE(m->in8(kStatus) & 0x80);
    EXPECT_EQ(m->in8(kRead), c.major);
    EXPECT_EQ(m->in8(kRead), c.minor);
    EXPECT_EQ(m->sound_blaster()->command_count(0xE1), 1u);
  }
}

TEST_F(SoundBlasterTest, SingleCycleTransferAtTheTimeConstantRate) {
  build(kCardSb);
  reset();
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x90 + i % 16);
  ProgramDma(bytes);
  dsp({0xD1, 0x40, 211});  // speaker on, 1,000,000 / 45 bytes per second
  Time start = m->now();
  dsp({0x14, 0xE7, 0x03});  // 1,000 bytes
  m->advance(100 * kMillisecond);
  ASSERT_EQ(irqs, 1);
  // The block's last byte is taken 999 byte periods after the first, which follows the command
  // within a byte period.
  Time took = irq_times[0] - start;
  EXPECT_GE(took, 999 * 45 * kMicrosecond);
  EXPECT_LE(took, 1000 * 45 * kMicrosecond + 10 * kMicrosecond);
  EXPECT_EQ(m->sound_blaster()->dma_bytes_played(), 1000u);
  EXPECT_EQ(m->dma().current_count(1), 0xFFFF);  // the controller reached terminal count
  auto sound = sound_played();
  ASSERT_GE(sound.size(), 1000u);
  for (size_t i = 0; i < 1000; ++i) {
    int16_t v = static_cast<int16_t>((bytes[i] - 128) * 256);
    ASSERT_EQ(sound[i].first, v) << i;
    ASSERT_EQ(sound[i].second, v) << i;
  }
  EXPECT_EQ(host.rates.back(), 22222u);
}

TEST_F(SoundBlasterTest, DmaAddressIsCurrentWheneverTheProgramLooks) {
  build(kCardSb);
  reset();
  ProgramDma(std::vector<uint8_t>(8000, 0x80), true);
  dsp({0x40, 156});  // 10,000 bytes per second: one byte every 100 us
  dsp({0x14, 0xFF, 0x0F});
  m->advance(1234 * kMicrosecond);
  m->out8(0x0C, 0);
  uint16_t lo = m->in8(0x02);
  uint16_t hi = m->in8(0x02);
  int played = (hi << 8 | lo);
  EXPECT_NEAR(played, 12, 1);  // not a whole chunk of the card's rendering behind
}

TEST_F(SoundBlasterTest, InterruptOnlyAfterAcknowledge) {
  build(kCardSb);
  reset();
  ack_in_irq = false;
  ProgramDma(std::vector<uint8_t>(300, 0xA0), true);
  dsp({0x40, 156});
  dsp({0x14, 99, 0});
  m->advance(20 * kMillisecond);
  EXPECT_EQ(irqs, 1);
  dsp({0x14, 99, 0});  // the second block ends while the first is not acknowledged
  m->advance(20 * kMillisecond);
  EXPECT_EQ(irqs, 1);
  m->in8(kStatus);
  dsp({0x14, 99, 0});
  m->advance(20 * kMillisecond);
  EXPECT_EQ(irqs, 2);
}

TEST_F(SoundBlasterTest, MaskedChannelStallsTheTransfer) {
  build(kCardSb);
  reset();
  ProgramDma(std::vector<uint8_t>(100, 0xA0));
  m->out8(0x0A, 0x05);  // masked again
  dsp({0x40, 156, 0x14, 49, 0});
  m->advance(20 * kMillisecond);
  EXPECT_EQ(irqs, 0);
  EXPECT_EQ(m->sound_blaster()->dma_bytes_played(), 0u);
  m->out8(0x0A, 0x01);
  m->advance(6 * kMillisecond);
  EXPECT_EQ(irqs, 1);
  EXPECT_EQ(m->sound_blaster()->dma_bytes_played(), 50u);
}

TEST_F(SoundBlasterTest, SpeakerOffAndHaltGiveSilence) {
  build(kCardSb);
  reset();
  ProgramDma(std::vector<uint8_t>(1000, 0xC0));
  dsp({0x40, 156, 0x14, 0xE7, 0x03});  // speaker still off after the reset
  m->advance(120 * kMillisecond);
  EXPECT_TRUE(sound_played().empty());
  EXPECT_EQ(irqs, 1);  // DMA and the interrupt still run

  ProgramDma(std::vector<uint8_t>(1000, 0xC0));
  dsp({0xD1, 0x14, 0xE7, 0x03});
  m->advance(20 * kMillisecond);
  dsp({0xD0});  // halt: the transfer pauses
  uint64_t at_halt = m->sound_blaster()->dma_bytes_played();
  m->advance(50 * kMillisecond);
  EXPECT_EQ(m->sound_blaster()->dma_bytes_played(), at_halt);
  EXPECT_EQ(irqs, 1);
  dsp({0xD4});
  m->advance(100 * kMillisecond);
  EXPECT_EQ(irqs, 2);
}

TEST_F(SoundBlasterTest, ProStereoHighSpeedPutsTheFirstByteRight) {
  build(kCardSbPro);
  reset();
  mixer(0x0E, 0x02);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 500; ++i) {
    bytes.push_back(0xC0);  // right
    bytes.push_back(0x60);  // left
  }
  ProgramDma(bytes);
  dsp({0xD1, 0x40, 234, 0x48, 0xE7, 0x03, 0x91});
  dsp({0xD3});  // ignored: the DSP is deaf in high-speed mode
  m->advance(50 * kMillisecond);
  EXPECT_EQ(irqs, 1);
  EXPECT_TRUE(m->sound_blaster()->speaker_on());
  EXPECT_EQ(m->sound_blaster()->command_count(0xD3), 0u);
  auto sound = sound_played();
  ASSERT_GE(sound.size(), 500u);
  for (size_t i = 0; i < 500; ++i) {
    ASSERT_EQ(sound[i].first, (0x60 - 128) * 256) << i;
    ASSERT_EQ(sound[i].second, (0xC0 - 128) * 256) << i;
  }
  EXPECT_EQ(host.rates.back(), 22727u);  // 45,454.5 bytes per second, two per frame
}

TEST_F(SoundBlasterTest, ProMasterVolumeLevels) {
  build(kCardSbPro);
  reset();
  const double expected_db[8] = {-1000, -27, -21, -16, -11, -7, -3, 0};
  for (int level = 7; level >= 0; --level) {
    host.pcm.clear();
    mixer(0x22, static_cast<uint8_t>(0xE0 | level << 1));  // left full, right at the level
    ProgramDma(std::vector<uint8_t>(200, 0xFF));
    dsp({0xD1, 0x40, 156, 0x14, 199, 0});
    m->advance(25 * kMillisecond);
    auto sound = sound_played();
    ASSERT_FALSE(sound.empty());
    double left = sound[10].first, right = sound[10].second;
    EXPECT_EQ(left, 127 * 256);
    if (level == 0) {
      EXPECT_EQ(right, 0);
    } else {
      EXPECT_NEAR(20 * std::log10(right / left), expected_db[level], 0.3) << level;
    }
  }
  // The older master register sets both sides; register 0 puts the mixer back.
  mixer(0x02, 0x06);
  EXPECT_EQ(m->sound_blaster()->mixer_register(0x22), 0x77);
  mixer(0x0E, 0x02);
  EXPECT_TRUE(m->sound_blaster()->stereo_output());
  mixer(0x00, 0x00);
  EXPECT_EQ(m->sound_blaster()->mixer_register(0x22), 0xFF);
  EXPECT_FALSE(m->sound_blaster()->stereo_output());
}

TEST_F(SoundBlasterTest, TwoPointZeroHasNoMixerAndNoStereo) {
  build(kCardSb);
  mixer(0x0E, 0x02);
  mixer(0x22, 0x00);
  EXPECT_EQ(m->in8(kMixData), 0xFF);
  EXPECT_FALSE(m->sound_blaster()->stereo_output());
  reset();
  ProgramDma(std::vector<uint8_t>(100, 0xFF));
  dsp({0xD1, 0x40, 156, 0x14, 99, 0});
  m->advance(15 * kMillisecond);
  auto sound = sound_played();
  ASSERT_FALSE(sound.empty());
  EXPECT_EQ(sound[0].first, 127 * 256);  // full level: the master write went nowhere
}

// What the card plays and shows must not depend on how much it renders at once. The same
// session runs twice: once with the program reading the DMA count every microsecond (the card
// catches up a byte at a time) and once left alone (it renders in long runs). The session has
// a DMA buffer that ends mid-block and mid-pair, pause, volume and speaker changes, and a
// single-cycle DMA that runs out before the DSP's block does.
TEST_F(SoundBlasterTest, RunLengthsDoNotChangeWhatTheCardDoes) {
  struct Outcome {
    std::vector<int16_t> pcm;
    std::vector<uint64_t> irq_bytes;
    std::vector<Time> irq_times;
    uint16_t address, count;
    uint8_t status;
    uint64_t dma_bytes, blocks;
  };
  auto session = [&](SoundCard model, bool poll) {
    host.pcm.clear();
    irqs = 0;
    irq_times.clear();
    irq_bytes.clear();
    build(model);
    reset();
    auto wait = [&](Time span) {
      Time end = m->now() + span;
      while (poll && m->now() + Machine::kPortAccess <= end) m->in8(0x03);
      if (m->now() < end) m->advance(end - m->now());
    };
    std::vector<uint8_t> bytes(777);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    mixer(0x0E, 0x02);
    ProgramDma(bytes, true);
    dsp({0xD1, 0x40, 212, 0x48, 0xF3, 0x01, 0x1C});  // 500-byte auto-initialised blocks
    wait(60 * kMillisecond);
    mixer(0x22, 0xB9);
    wait(27000 * kMicrosecond);  // just before the fourth block's end
    dsp({0xD0});
    wait(4300 * kMicrosecond);
    dsp({0xD4});
    wait(20 * kMillisecond);
    dsp({0xD3});
    wait(5 * kMillisecond);
    dsp({0xD1});
    wait(10 * kMillisecond);
    ProgramDma(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 601));
    dsp({0x14, 0xDB, 0x05});  // 1,500 bytes: the channel masks itself after 601
    wait(40 * kMillisecond);
    std::vector<uint8_t> rest(bytes);
    rest.insert(rest.end(), bytes.begin(), bytes.end());
    ProgramDma(rest);  // the block's other 899 bytes
    wait(50 * kMillisecond);
    mixer(0x0E, 0x00);
    wait(10 * kMillisecond);
    m->sound_blaster()->render_to_now();
    return Outcome{host.pcm,
                   irq_bytes,
                   irq_times,
                   read_word(0x02),
                   read_word(0x03),
                   m->in8(0x08),
                   m->sound_blaster()->dma_bytes_played(),
                   m->sound_blaster()->blocks_ended()};
  };
  for (SoundCard model : {kCardSb, kCardSbPro}) {
    Outcome fine = session(model, true);
    Outcome coarse = session(model, false);
    ASSERT_GE(coarse.irq_bytes.size(), 5u);  // the session really ran its blocks
    ASSERT_GT(coarse.pcm.size(), 2000u);
    EXPECT_EQ(fine.pcm, coarse.pcm);
    EXPECT_EQ(fine.irq_bytes, coarse.irq_bytes);
    ASSERT_EQ(fine.irq_times.size(), coarse.irq_times.size());
    for (size_t i = 0; i < fine.irq_times.size(); ++i) {
      // Polling only delays the interrupt to the end of the port access that noticed it.
      EXPECT_LE(fine.irq_times[i] - coarse.irq_times[i], Machine::kPortAccess) << i;
      EXPECT_GE(fine.irq_times[i], coarse.irq_times[i]) << i;
    }
    EXPECT_EQ(fine.address, coarse.address);
    EXPECT_EQ(fine.count, coarse.count);
    EXPECT_EQ(fine.status, coarse.status);
    EXPECT_EQ(fine.dma_bytes, coarse.dma_bytes);
    EXPECT_EQ(fine.blocks, coarse.blocks);
  }
}

}  // namespace
}  // namespace plovika
