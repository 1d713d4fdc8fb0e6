// The gus card alone, driven through its ports and measured in the PCM it sends the host:
// voice pitch at the update rate, volume ramps, loops and one-shot ends, interpolation, pan,
// the reset register and line out, card memory by programmed I/O and by DMA upload, and the
// register paths (latching data-low, read-backs, an absent card).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dma_ports.h"
#include "platform/gus.h"
#include "platform/machine.h"
#include "tests/support/sb_support.h"

namespace plovika {
namespace {

using sbtest::PcmRecorder;

constexpr uint16_t kBase = 0x240;
constexpr uint16_t kMix = kBase, kIrqStatus = kBase + 0x6, kVoiceSelect = kBase + 0x102,
                   kRegister = kBase + 0x103, kDataLow = kBase + 0x104, kDataHigh = kBase + 0x105,
                   kMemoryData = kBase + 0x107;
constexpr uint8_t kLoop = 0x08, kBidirectional = 0x10, kDown = 0x40;
constexpr uint16_t kFullVolume = 0xFFF0;
// A voice at full level fully on one side: 128 per unit of sample byte.
constexpr int kUnit = 128;

MachineConfig gus_config(uint8_t dma = 5) {
  MachineConfig c;
  c.gus = true;
  c.gus_port = kBase;
  c.gus_dma = dma;
  return c;
}

class GusTest : public ::testing::Test {
 protected:
  void build(uint8_t dma = 5) {
    m = std::make_unique<Machine>(gus_config(dma));
    m->attach_host(&host);
    card = m->gus();
    reg8(0x4C, 3);  // running, DAC on
  }
  void SetUp() override { build(); }

  void voice(uint8_t v) { m->out8(kVoiceSelect, v); }
  void reg8(uint8_t reg, uint8_t value) {
    m->out8(kRegister, reg);
    m->out8(kDataHigh, value);
  }
  void reg16(uint8_t reg, uint16_t value) {
    m->out8(kRegister, reg);
    m->out16(kDataLow, value);
  }
  uint8_t read8(uint8_t reg) {
    m->out8(kRegister, reg);
    return m->in8(kDataHigh);
  }
  uint16_t read16(uint8_t reg) {
    m->out8(kRegister, reg);
    return m->in16(kDataLow);
  }
  // A position in 1/512 sample into a register pair (high part bits 28-16, low part 15-0).
  void address(uint8_t high_reg, uint32_t position) {
    reg16(high_reg, static_cast<uint16_t>(position >> 16));
    reg16(static_cast<uint8_t>(high_reg + 1), static_cast<uint16_t>(position));
  }
  uint32_t position() {
    uint32_t high = read16(0x8A);
    return high << 16 | read16(0x8B);
  }
  void poke(uint32_t address, uint8_t value) {
    reg16(0x43, static_cast<uint16_t>(address));
    reg8(0x44, static_cast<uint8_t>(address >> 16));
    m->out8(kMemoryData, value);
  }
  uint8_t peek(uint32_t address) {
    reg16(0x43, static_cast<uint16_t>(address));
    reg8(0x44, static_cast<uint8_t>(address >> 16));
    return m->in8(kMemoryData);
  }
  // Card bytes 0..n-1 hold 0, 1, 2, ...: a voice's output then tells its position.
  void ascending(int n) {
    for (int i = 0; i < n; ++i) poke(static_cast<uint32_t>(i), static_cast<uint8_t>(i));
  }
  // The same byte at 0..n-1.
  void level(int n, uint8_t value) {
    for (int i = 0; i < n; ++i) poke(static_cast<uint32_t>(i), value);
  }
  // Sets up the selected voice (stopped) at full volume, pan 0 (left only).
  void prepare(uint32_t start, uint32_t end, uint32_t position, uint16_t frequency,
               uint8_t pan = 0) {
    reg8(0x00, 3);
    address(0x02, start);
    address(0x04, end);
    address(0x0A, position);
    reg16(0x01, frequency);
    reg8(0x0C, pan);
    reg8(0x0D, 3);
    reg16(0x09, kFullVolume);
  }
  // Writes an 8-bit register and returns the number of the first host frame rendered after
  // the write.
  size_t mark8(uint8_t reg, uint8_t value) {
    m->out8(kRegister, reg);
    card->render_to_now();
    size_t first = host.frames();
    m->out8(kDataHigh, value);
    return first;
  }
  // Starts the selected voice with `control` and returns the host frames from the next update.
  std::vector<int16_t> play(uint8_t control, int frames, int side = 0) {
    return collect(mark8(0x00, control), frames, side);
  }
  std::vector<int16_t> collect(size_t first, int frames, int side = 0) {
    while (host.frames() < first + static_cast<size_t>(frames)) {
      m->advance(100 * kMicrosecond);
      card->render_to_now();
    }
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i) out.push_back(host.pcm[2 * (first + i) + side]);
    return out;
  }

  PcmRecorder host;
  std::unique_ptr<Machine> m;
  Gus* card = nullptr;
};

constexpr uint32_t samples(double n) { return static_cast<uint32_t>(n * 512); }

TEST_F(GusTest, VoicePlaysAtFrequencyOverOneThousandTwentyFourTimesTheUpdateRate) {
  struct Case {
    int voices;
    uint16_t frequency;
  } cases[] = {{14, 0x0C31}, {14, 0x0C30}, {32, 0x0C31}, {32, 0x0400}, {20, 0x2011}};
  for (const Case& c : cases) {
    build();
    ascending(128);
    reg8(0x0E, static_cast<uint8_t>(0xC0 | (c.voices - 1)));
    voice(0);
    prepare(0, samples(120), 0, c.frequency);
    card->render_to_now();
    const Time start = m->now();
    const uint64_t updates_before = card->updates_done();
    std::vector<int16_t> out = play(kLoop, 400);
    // Frames per virtual second: the update rate.
    m->advance(start + kSecond - m->now());
    card->render_to_now();
    const double rate = 617400.0 / c.voices;
    EXPECT_NEAR(static_cast<double>(card->updates_done() - updates_before), rate, 1.0) << c.voices;
    // Each update moves the position by the value with bit 0 cleared, over 2, in 1/512.
    const int step = (c.frequency & ~1) / 2;
    int64_t moved = 0;
    for (size_t i = 1; i < out.size(); ++i) {
      int delta = (out[i] - out[i - 1]) * (512 / kUnit);  // in 1/512 sample
      if (delta < 0) delta += samples(120);
      EXPECT_EQ(delta, step) << "frame " << i << " at " << c.voices << " voices";
      moved += delta;
    }
    const auto steps = static_cast<double>(out.size() - 1);
    const double per_second = static_cast<double>(moved) / 512 / steps * rate;
    EXPECT_NEAR(per_second, (c.frequency & ~1) / 1024.0 * rate, 1e-6);
    EXPECT_EQ(host.rates.back(), static_cast<uint32_t>(rate));
  }
}

TEST_F(GusTest, RampMovesByItsRateEachUpdateAndStopsAtItsEnd) {
  struct Case {
    uint16_t from;
    uint8_t control, rate, start, end;
    int updates;
    uint16_t stops_at;
  } cases[] = {
      // 5000h to EF80h (L 500h to EF0h): 2,544 levels at 63 an update, 41 updates.
      {0x5000, 0x00, 0x3F, 0x50, 0xEF, 41, 0xEF00},
      {0xEF80, kDown, 0x3F, 0x90, 0xEF, 25, 0x9000},
      // Divider 1: 63 / 8 levels an update.
      {0x5000, 0x00, 0x7F, 0x50, 0xEF, 324, 0xEF00},
  };
  for (const Case& c : cases) {
    build();
    level(64, 100);
    voice(0);
    prepare(0, samples(60), 0, 0x0400);
    reg8(0x00, kLoop);
    reg16(0x09, c.from);
    reg8(0x06, c.rate);
    reg8(0x07, c.start);
    reg8(0x08, c.end);
    m->advance(100 * kMicrosecond);
    // From the last frame before the ramp starts; the first update after it still plays at
    // the old level, as each update outputs before it steps.
    const int frames = c.updates + 40;
    std::vector<int16_t> out = collect(mark8(0x0D, c.control) - 1, frames);
    EXPECT_EQ(out[1], out[0]);
    const int16_t last = out[c.updates + 1];
    EXPECT_NE(out[c.updates], last) << "still moving after one update less";
    for (int i = c.updates + 1; i < frames; ++i) EXPECT_EQ(out[i], last) << i;
    // Steadily, though the quietest levels round to the same output.
    for (int i = 1; i <= c.updates; ++i) {
      EXPECT_TRUE(c.control & kDown ? out[i + 1] <= out[i] : out[i + 1] >= out[i]) << i;
    }
    EXPECT_EQ(read8(0x8D), c.control | 0x01) << "the stopped bit";
    EXPECT_EQ(read16(0x89), c.stops_at);
  }
}

TEST_F(GusTest, LoopedVoiceGoesOnFromLoopStartPlusTheOvershoot) {
  struct Case {
    uint8_t control;
    uint32_t position;
    double next;  // sample position after one step of 1.25
  } cases[] = {
      {kLoop, samples(19.5), 10.75},                   // forward: start + 0.75
      {kLoop | kBidirectional, samples(19.5), 19.25},  // turns round: end - 0.75
      {kLoop | kDown, samples(10.5), 19.25},           // backward: end - 0.75
      {kLoop | kDown | kBidirectional, samples(10.5), 10.75},
  };
  for (const Case& c : cases) {
    build();
    ascending(32);
    voice(3);
    prepare(samples(10), samples(20), c.position, 0x0500);
    std::vector<int16_t> out = play(c.control, 2);
    EXPECT_EQ(out[0], c.position / (512 / kUnit));
    EXPECT_EQ(out[1], static_cast<int16_t>(c.next * kUnit)) << int{c.control};
    const uint8_t control = read8(0x80);
    EXPECT_EQ(control & 0x01, 0) << "a looped voice keeps running";
    const bool turned = c.control & kBidirectional;
    EXPECT_EQ((control & kDown) != 0, ((c.control & kDown) != 0) != turned);
  }
}

TEST_F(GusTest, OneShotVoiceStopsAtItsEndAndSetsTheStoppedBit) {
  ascending(32);
  voice(1);
  prepare(0, samples(20), samples(18), 0x0400);
  std::vector<int16_t> out = play(0x00, 6);
  EXPECT_EQ(out[0], 18 * kUnit);
  EXPECT_EQ(out[1], 19 * kUnit);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(out[i], 20 * kUnit) << "the end holds";
  EXPECT_EQ(read8(0x80), 0x01);
  EXPECT_EQ(position(), samples(20)) << "the position stays at the end";
  poke(20, 50);  // what it holds is what card memory has there now
  card->render_to_now();
  EXPECT_EQ(collect(host.frames(), 2), std::vector<int16_t>(2, 50 * kUnit));
  // Clearing the stopped bit runs it again from there, and it stops again at once.
  play(0x00, 2);
  EXPECT_EQ(read8(0x80), 0x01);
  EXPECT_EQ(position(), samples(20));
}

// However it stopped, at a one-shot end or by the stop bit, a voice stays where it is and sounds
// the interpolated sample there at its level, as a voice running on the spot would; at level 0
// it is silent.
TEST_F(GusTest, StoppedVoiceSoundsTheSampleAtItsPositionAtItsLevel) {
  // What a voice at `volume` sounds at `at` while it runs with a step of 0.
  auto on_the_spot = [&](uint32_t at, uint16_t volume) {
    voice(2);
    prepare(0, samples(60), at, 0);
    reg16(0x09, volume);
    return play(kLoop, 1)[0];
  };
  struct Case {
    bool stop_bit;
    uint16_t volume;
  } cases[] = {{false, kFullVolume}, {false, 0xA000}, {false, 0x0000},
               {true, kFullVolume},  {true, 0xA000},  {true, 0x0000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stop_bit ? "stop bit" : "one-shot end") + " at volume " +
                 std::to_string(c.volume));
    build();
    ascending(32);
    poke(20, 120);  // a sample that ends high, its last byte copied behind it
    poke(21, 120);
    voice(1);
    prepare(0, samples(20), samples(8), 0x0500);  // 1.25 samples an update
    reg16(0x09, c.volume);
    std::vector<int16_t> out = play(c.stop_bit ? kLoop : 0x00, 60);
    if (c.stop_bit) {
      out = play(0x02, 50);
    } else {
      out.erase(out.begin(), out.begin() + 10);  // at 20.5 it has reached the end
    }
    const uint32_t at = position();
    EXPECT_EQ(at == samples(20), !c.stop_bit) << "stopped where it was";
    reg16(0x09, 0);  // silent while the same sound is measured on another voice
    const int16_t expected = on_the_spot(at, c.volume);
    for (int16_t s : out) ASSERT_EQ(s, expected);
    if (c.volume == 0) {
      EXPECT_EQ(expected, 0);
    } else {
      EXPECT_GT(expected, 0);
    }
  }
}

// A voice that stands still, its wave and its ramp stopped, is heard anew from the update after
// a write moves or pans it.
TEST_F(GusTest, AStillVoiceMovedOrPannedSoundsSoAtTheNextUpdate) {
  ascending(32);
  voice(3);
  prepare(0, samples(30), samples(4), 0x0400);
  // Writes a voice register and gives the next two updates' output on `side`.
  auto after = [&](uint8_t reg, uint16_t value, int side) {
    m->out8(kRegister, reg);
    card->render_to_now();
    const size_t first = host.frames();
    m->out16(kDataLow, value);
    return collect(first, 2, side);
  };
  using Pair = std::vector<int16_t>;
  EXPECT_EQ(after(0x01, 0x0800, 0), (Pair{4 * kUnit, 4 * kUnit})) << "a new step waits";
  EXPECT_EQ(after(0x0B, static_cast<uint16_t>(samples(9)), 0), (Pair{9 * kUnit, 9 * kUnit}));
  EXPECT_EQ(after(0x0C, 15 << 8, 0), (Pair{0, 0}));
  EXPECT_EQ(collect(host.frames() - 2, 2, 1), (Pair{9 * kUnit, 9 * kUnit}));
}

// A looping ramp whose span is a whole number of its steps lands on its end and starts again
// from its start in that same update.
TEST_F(GusTest, ALoopingRampThatLandsOnItsEndStartsAgainAtOnce) {
  level(64, 100);
  voice(0);
  prepare(0, samples(60), 0, 0x0400);
  reg8(0x00, kLoop);
  reg16(0x09, 0x4000);  // level 400h, the ramp's start
  reg8(0x06, 0x20);     // 20h levels an update: 40h to 80h in 32 updates
  reg8(0x07, 0x40);
  reg8(0x08, 0x80);
  m->advance(100 * kMicrosecond);
  const std::vector<int16_t> out = collect(mark8(0x0D, kLoop) - 1, 40);
  EXPECT_GT(out[32], out[1]);
  EXPECT_EQ(out[33], out[1]) << "back at the start after 32 updates";
  EXPECT_EQ(out[34], out[2]);
}

// A stopped voice's ramp goes on, and the held sample follows its level down smoothly; a reset
// leaves the voice at level 0, silent.
TEST_F(GusTest, RampTakesAHeldEndAwaySmoothlyAndResetSilencesIt) {
  ascending(32);
  poke(20, 120);
  poke(21, 120);
  voice(0);
  prepare(0, samples(20), samples(19), 0x0400);
  play(0x00, 4);
  ASSERT_EQ(read8(0x80), 0x01);
  reg8(0x06, 0x3F);
  reg8(0x07, 0x50);
  reg8(0x08, 0xFF);
  std::vector<int16_t> out = collect(mark8(0x0D, kDown), 100);  // falling
  EXPECT_EQ(out[0], 120 * kUnit);
  int largest = 0;
  for (size_t i = 1; i < out.size(); ++i) {
    EXPECT_LE(out[i], out[i - 1]) << i;
    largest = std::max(largest, out[i - 1] - out[i]);
  }
  EXPECT_LT(out.back(), kUnit / 8) << "down near silence";
  EXPECT_LT(largest, 120 * kUnit / 5) << "in small steps";
  reg16(0x09, kFullVolume);
  EXPECT_EQ(collect(mark8(0x4C, 3), 4), std::vector<int16_t>(4, 120 * kUnit));
  reg8(0x4C, 0);
  EXPECT_EQ(collect(mark8(0x4C, 3), 20), std::vector<int16_t>(20, 0)) << "after a reset";
  EXPECT_EQ(read16(0x89), 0);
}

TEST_F(GusTest, InterpolatesBetweenTheByteAtThePositionAndTheNext) {
  struct Case {
    uint8_t a, b;
    uint32_t fraction;
    double expected;
  } cases[] = {{0, 100, 256, 50},     {0, 100, 128, 25},       {0, 100, 0, 0},
               {100, 0, 256, 50},     {0x80, 0x7F, 256, -0.5}, {0xCE, 0, 511, -50 / 512.0},
               {0x7F, 0x7F, 300, 127}};
  for (const Case& c : cases) {
    build();
    poke(0x1000, c.a);
    poke(0x1001, c.b);
    voice(0);
    prepare(0, samples(0x2000), (0x1000u << 9) + c.fraction, 0);
    std::vector<int16_t> out = play(0x00, 3);
    for (int16_t s : out) {
      EXPECT_NEAR(s, c.expected * kUnit, 1) << int{c.a} << ".." << int{c.b};
    }
  }
}

TEST_F(GusTest, PanZeroAndFifteenReachOneSideOnly) {
  level(64, 100);
  int16_t left[16], right[16];
  for (uint8_t pan = 0; pan < 16; ++pan) {
    voice(0);
    prepare(0, samples(60), 0, 0x0400, pan);
    size_t first = mark8(0x00, kLoop);
    left[pan] = collect(first, 1, 0)[0];
    right[pan] = collect(first, 1, 1)[0];
  }
  EXPECT_EQ(left[0], 100 * kUnit);
  EXPECT_EQ(right[0], 0);
  EXPECT_EQ(left[15], 0);
  EXPECT_EQ(right[15], 100 * kUnit);
  for (int p = 1; p < 16; ++p) {
    EXPECT_LT(left[p], left[p - 1]) << p;
    EXPECT_GT(right[p], right[p - 1]) << p;
    EXPECT_EQ(left[p], right[15 - p]) << "mirror images";
  }
}

// Each full-level voice swings its side by 128 per unit of byte: three at byte 100 reach
// 38,400, past full scale, and the sum clips there instead of wrapping round.
TEST_F(GusTest, VoicesTogetherClipAtFullScale) {
  for (const int byte : {100, -100}) {
    level(64, static_cast<uint8_t>(byte));
    for (uint8_t v = 0; v < 3; ++v) {
      voice(v);
      prepare(0, samples(60), 0, 0x0400);
      reg8(0x00, kLoop);
    }
    const std::vector<int16_t> out = play(kLoop, 40);  // voice 2 again, the others running
    for (int16_t s : out) EXPECT_EQ(s, byte > 0 ? 32767 : -32768);
    EXPECT_EQ(collect(mark8(0x00, kLoop), 40, 1), std::vector<int16_t>(40, 0)) << "right side";
  }
}

TEST_F(GusTest, NothingSoundsInResetWithTheDacOffOrLineOutOff) {
  level(64, 100);
  struct Case {
    uint8_t reset, mix;
    bool sounds, steps;
  } cases[] = {{3, 0x09, true, true},
               {1, 0x09, false, true},
               {7, 0x09, true, true},
               {3, 0x0B, false, true},
               {3, 0x01, true, true}};
  for (const Case& c : cases) {
    voice(0);
    prepare(0, samples(60), 0, 0x0400);
    reg8(0x4C, c.reset);
    m->out8(kMix, c.mix);
    std::vector<int16_t> out = play(kLoop, 20);
    for (int16_t s : out) EXPECT_EQ(s != 0, c.sounds) << int{c.reset} << " " << int{c.mix};
    EXPECT_EQ(position() != 0, c.steps);
    reg8(0x4C, 3);
    m->out8(kMix, 0x09);
  }
  // Held in reset: every voice stops, at volume 0 and pan 7, and nothing steps.
  voice(5);
  prepare(0, samples(60), 0, 0x0400, 2);
  reg8(0x00, kLoop);
  reg8(0x4C, 0);
  std::vector<int16_t> out = play(kLoop, 20);
  for (int16_t s : out) EXPECT_EQ(s, 0);
  EXPECT_EQ(position(), 0u);
  EXPECT_EQ(read8(0x8D), 0x01);
  EXPECT_EQ(read16(0x89), 0);
  EXPECT_EQ(read8(0x8C), 7);
  EXPECT_EQ(read8(0x8E), 0xCD) << "14 active voices";
}

TEST_F(GusTest, OnlyTheActiveVoicesSound) {
  level(64, 100);
  voice(14);
  prepare(0, samples(60), 0, 0x0400);
  EXPECT_EQ(play(kLoop, 4), std::vector<int16_t>(4, 0)) << "voice 14 of 14";
  reg8(0x0E, 0xCE);
  EXPECT_EQ(play(kLoop, 4), std::vector<int16_t>(4, 100 * kUnit)) << "voice 14 of 15";
  reg8(0x0E, 0x3F);
  EXPECT_EQ(read8(0x8E), 0xDF) << "at most 32";
  reg8(0x0E, 0x00);
  EXPECT_EQ(read8(0x8E), 0xCD) << "at least 14";
}

TEST_F(GusTest, RegistersLatchDataLowAndCommitOnDataHigh) {
  voice(7);
  m->out8(kRegister, 0x01);
  m->out8(kDataLow, 0x34);
  EXPECT_EQ(read16(0x81), 0x0000) << "a byte to data-low only latches";
  m->out8(kRegister, 0x01);
  m->out8(kDataLow, 0x34);
  m->out8(kDataHigh, 0x12);
  EXPECT_EQ(read16(0x81), 0x1234);
  reg16(0x01, 0xBEEF);  // one 16-bit OUT
  EXPECT_EQ(read16(0x81), 0xBEEF);
  // The player's address format: high part A >> 7, low part A << 9; reading back gives A's low
  // 16 bits as (high << 7) | ((low >> 9) & 7Fh).
  const uint32_t a = 0xABCDE;
  reg16(0x0A, static_cast<uint16_t>(a >> 7));
  reg16(0x0B, static_cast<uint16_t>(a << 9));
  auto high = read16(0x8A), low = read16(0x8B);
  EXPECT_EQ(static_cast<uint16_t>(high << 7 | ((low >> 9) & 0x7F)), a & 0xFFFF);
  EXPECT_EQ(position(), a << 9);
  voice(8);
  EXPECT_EQ(read16(0x81), 0) << "voice registers are the selected voice's";
  reg8(0x07, 0x5A);
  EXPECT_EQ(read8(0x87), 0x5A);
}

TEST_F(GusTest, CardMemoryByThe43hAnd44hAddressAndTheBytePort) {
  poke(0x00000, 0x11);
  poke(0x12345, 0x22);
  poke(0xFFFFF, 0x33);
  EXPECT_EQ(peek(0x00000), 0x11);
  EXPECT_EQ(peek(0x12345), 0x22);
  EXPECT_EQ(peek(0xFFFFF), 0x33);
  EXPECT_EQ(peek(0x12346), 0x00);
  EXPECT_EQ(m->in8(kMemoryData), 0x00) << "no auto-increment";
  poke(0x100000, 0x44);  // past the installed megabyte
  EXPECT_EQ(peek(0x100000), 0x00);
  EXPECT_EQ(peek(0x00000), 0x11) << "and no wrap onto the start";
}

TEST(GusAbsent, NothingAnswersWhereNoCardIs) {
  Machine m(gus_config());
  Machine none;
  for (int offset : {0x0, 0x6, 0x102, 0x103, 0x104, 0x105, 0x107}) {
    EXPECT_EQ(none.in8(static_cast<uint16_t>(kBase + offset)), 0xFF) << offset;
    EXPECT_EQ(m.in8(static_cast<uint16_t>(kBase + 0x20 + offset)), 0xFF) << offset;
  }
  EXPECT_EQ(none.gus(), nullptr);
}

// --- DMA upload ---

class GusDmaTest : public GusTest {
 protected:
  // What GusDmaBlock does: the controller, then 42h and 41h; returns when TC shows at the
  // controller (or after `wait`).
  void upload(int channel, uint32_t source, uint32_t bytes, uint32_t address, uint8_t control = 0) {
    const bool wide = channel >= 4;
    const uint32_t count = wide ? bytes / 2 - 1 : bytes - 1;
    const uint32_t at = wide ? source >> 1 : source;
    program_dma(*m, channel, 0x48, static_cast<uint8_t>(source >> 16), static_cast<uint16_t>(at),
                static_cast<uint16_t>(count));
    uint32_t v = address >> 4;
    if (wide) v = (v & 0xC000) | ((v & 0x3FFF) >> 1);
    reg16(0x42, static_cast<uint16_t>(v));
    reg8(0x41, static_cast<uint8_t>((wide ? 0x25 : 0x21) | control));
    started = m->now();
  }
  bool terminal_count(int channel) {
    const DmaPorts p = dma_ports(channel);
    return m->in8(p.status) & p.terminal_count;
  }
  static void count_irq(void* self) {
    auto& t = *static_cast<GusDmaTest*>(self);
    ++t.irqs;
    t.read8(0x41);
    t.m->out8(0xA0, 0x20);
    t.m->out8(0x20, 0x20);
  }
  Time started = 0;
  int irqs = 0;
};

TEST_F(GusDmaTest, UploadOnAnEightAndASixteenBitChannelLandsTheBytesAndSetsTc) {
  struct Case {
    int channel;
    uint32_t address;
  } cases[] = {{1, 0x00000}, {3, 0x41020}, {5, 0x00000}, {7, 0x80040}};
  constexpr uint32_t kBytes = 1002, kSource = 0x23456 & ~1u;
  for (const Case& c : cases) {
    build(static_cast<uint8_t>(c.channel));
    for (uint32_t i = 0; i < kBytes; ++i) {
      m->memory().write8(kSource + i, static_cast<uint8_t>(i * 7 + 1));
    }
    upload(c.channel, kSource, kBytes, c.address);
    // At the card's 650,000 bytes a second the block takes about 1.54 ms.
    bool seen = false;
    while (!seen && m->now() - started < 10 * kMillisecond) seen = terminal_count(c.channel);
    ASSERT_TRUE(seen) << c.channel;
    const double ms = static_cast<double>(m->now() - started) / kMillisecond;
    EXPECT_NEAR(ms, kBytes / 650.0, 0.01) << c.channel;
    for (uint32_t i = 0; i < kBytes; ++i) {
      ASSERT_EQ(card->peek(c.address + i), static_cast<uint8_t>(i * 7 + 1)) << i;
    }
    EXPECT_EQ(card->peek(c.address + kBytes), 0) << "nothing past the block";
    EXPECT_EQ(m->in8(kIrqStatus) & 0x80, 0x80) << "DMA TC in the IRQ status";
    EXPECT_EQ(read8(0x41) & 0x40, 0x40) << "TC pending";
    EXPECT_EQ(read8(0x41) & 0x40, 0) << "cleared by the read before";
    EXPECT_EQ(m->in8(kIrqStatus) & 0x80, 0);
  }
}

// 41h bit 7 flips the samples' top bit on the way in: every byte's, or with bit 6 (16-bit data)
// on a 16-bit channel only each word's high byte.
TEST_F(GusDmaTest, AnInvertingUploadFlipsTheTopBitOfEachSample) {
  struct Case {
    int channel;
    uint8_t control;
    uint8_t low_flip, high_flip;  // what the even and the odd bytes are xored with
  } cases[] = {{1, 0x80, 0x80, 0x80}, {5, 0x80, 0x80, 0x80}, {5, 0xC0, 0x00, 0x80}};
  constexpr uint32_t kBytes = 600, kSource = 0x30000;
  for (const Case& c : cases) {
    SCOPED_TRACE("channel " + std::to_string(c.channel) + ", 41h bits " +
                 std::to_string(c.control));
    build(static_cast<uint8_t>(c.channel));
    for (uint32_t i = 0; i < kBytes; ++i) m->memory().write8(kSource + i, static_cast<uint8_t>(i));
    upload(c.channel, kSource, kBytes, 0, c.control);
    while (!terminal_count(c.channel) && m->now() - started < 10 * kMillisecond) {
      m->advance(100 * kMicrosecond);
    }
    for (uint32_t i = 0; i < kBytes; ++i) {
      ASSERT_EQ(card->peek(i), static_cast<uint8_t>(i ^ (i % 2 ? c.high_flip : c.low_flip))) << i;
    }
  }
}

// A channel masked in the middle of an upload holds it; unmasked, it goes on at the card's pace
// from where it stood.
TEST_F(GusDmaTest, AnUploadWaitsWhileItsChannelIsMasked) {
  build(1);
  constexpr uint32_t kBytes = 1000, kSource = 0x30000;
  for (uint32_t i = 0; i < kBytes; ++i) m->memory().write8(kSource + i, 0x55);
  const DmaPorts p = dma_ports(1);
  upload(1, kSource, kBytes, 0);
  m->advance(500 * kMicrosecond);
  m->out8(p.single_mask, 0x04 | 1);
  const uint32_t before = 500 * 650 / 1000;
  m->advance(kMillisecond);
  card->render_to_now();
  int landed = 0;
  while (card->peek(static_cast<uint32_t>(landed)) == 0x55) ++landed;
  EXPECT_NEAR(landed, before, 2) << "nothing more while masked";
  m->out8(p.single_mask, 1);
  const Time unmasked = m->now();
  while (!terminal_count(1) && m->now() - unmasked < 10 * kMillisecond) {
    m->advance(10 * kMicrosecond);
  }
  const double ms = static_cast<double>(m->now() - unmasked) / kMillisecond;
  EXPECT_NEAR(ms, (kBytes - landed) / 650.0, 0.02);
  EXPECT_EQ(card->peek(kBytes - 1), 0x55);
  EXPECT_EQ(card->peek(kBytes), 0);
}

TEST_F(GusDmaTest, ChannelsWithoutACardLatchNeverTransfer) {
  for (int channel : {2, 4}) {
    build(static_cast<uint8_t>(channel));
    m->memory().write8(0x30000, 0x5A);
    upload(channel, 0x30000, 16, 0x100);
    m->advance(50 * kMillisecond);
    EXPECT_FALSE(terminal_count(channel)) << channel;
    EXPECT_EQ(card->peek(0x100), 0);
    EXPECT_EQ(read8(0x41) & 0x40, 0);
  }
}

TEST_F(GusDmaTest, LatchesProgrammedAsTheResetDoesSelectTheChannel) {
  build(1);  // the card starts on channel 1; the program moves it to 6 (latch 4)
  static constexpr struct {
    uint16_t offset;
    uint8_t value;
  } kSequence[] = {{0xF, 5},    {0x0, 3},    {0xB, 0},    {0xF, 0}, {0x0, 3},
                   {0xB, 0xC4}, {0x0, 0x43}, {0xB, 0x45}, {0x0, 3}, {0xB, 0x44},
                   {0x0, 0x43}, {0xB, 0x45}, {0x102, 0},  {0x0, 9}, {0x102, 0}};
  for (const auto& w : kSequence) m->out8(static_cast<uint16_t>(kBase + w.offset), w.value);
  for (uint32_t i = 0; i < 64; ++i) m->memory().write8(0x40000 + i, static_cast<uint8_t>(i + 1));
  upload(6, 0x40000, 64, 0x2000);
  m->advance(kMillisecond);
  EXPECT_TRUE(terminal_count(6));
  EXPECT_EQ(card->peek(0x2000), 1);
  EXPECT_EQ(card->peek(0x203F), 64);
  EXPECT_EQ(irqs, 0) << "card interrupts off in the reset register";
  // With them on, the terminal count raises the line the IRQ latch picked (45h: IRQ 11).
  m->set_vector(0x73, {&count_irq, this});
  m->out8(0xA1, 0xF7);
  m->out8(0x21, 0xFB);
  reg8(0x4C, 7);
  upload(6, 0x40000, 64, 0x2000);
  m->advance(kMillisecond);
  EXPECT_EQ(irqs, 1);
  EXPECT_TRUE(terminal_count(6));
  // With the latches disabled (mix control bit 3 clear) no channel reaches the card.
  m->out8(kMix, 0x01);
  upload(6, 0x40000, 64, 0x3000);
  m->advance(kMillisecond);
  EXPECT_FALSE(terminal_count(6));
  EXPECT_EQ(card->peek(0x3000), 0);
}

}  // namespace
}  // namespace plovika
