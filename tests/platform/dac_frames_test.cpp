// The DAC's bytes as 16-bit frames: every byte at the gains the mixer chip can give, in runs
// long and short (the vector part and the samples one at a time after it must agree with the
// sample's definition), mono and stereo.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dac_frames.h"

namespace plovika {
namespace {

// Gains at the ends of the range and between, each side on its own.
constexpr int32_t kGains[][2] = {{32768, 32768}, {0, 0},       {32768, 0},    {1464, 23198},
                                 {32767, 1},     {9235, 9235}, {16384, 32768}};

// Every byte value, in an order that puts each beside many others.
std::vector<uint8_t> all_bytes(size_t count) {
  std::vector<uint8_t> b(count);
  for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(i * 37 + i / 256);
  return b;
}

TEST(DacFrames, MonoGivesEachByteOnBothSidesAtItsGain) {
  for (const auto& g : kGains) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{515}}) {
      const std::vector<uint8_t> bytes = all_bytes(n);
      std::vector<int16_t> out(2 * n + 2, 0x5555);
      dac_frames_mono(bytes.data(), n, g[0], g[1], out.data());
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(out[2 * i], dac_sample(bytes[i], g[0])) << "byte " << i << " of " << n;
        ASSERT_EQ(out[2 * i + 1], dac_sample(bytes[i], g[1])) << "byte " << i << " of " << n;
      }
      EXPECT_EQ(out[2 * n], 0x5555) << "nothing written past the run";
    }
  }
}

TEST(DacFrames, StereoTakesRightByteFirstAndWritesLeftFirst) {
  for (const auto& g : kGains) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{515}}) {
      const std::vector<uint8_t> bytes = all_bytes(2 * n);
      std::vector<int16_t> out(2 * n + 2, 0x5555);
      dac_frames_stereo(bytes.data(), n, g[0], g[1], out.data());
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(out[2 * i], dac_sample(bytes[2 * i + 1], g[0])) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], dac_sample(bytes[2 * i], g[1])) << "frame " << i;
      }
      EXPECT_EQ(out[2 * n], 0x5555) << "nothing written past the run";
    }
  }
}

TEST(DacFrames, SampleEndsOfTheScale) {
  EXPECT_EQ(dac_sample(0x00, 32768), -32768);
  EXPECT_EQ(dac_sample(0xFF, 32768), 32512);
  EXPECT_EQ(dac_sample(0x80, 32768), 0);
  EXPECT_EQ(dac_sample(0x00, 16384), -16384);
  EXPECT_EQ(dac_sample(0x7F, 1), -1);  // rounds towards minus infinity
  EXPECT_EQ(dac_sample(0x00, 0), 0);
}

}  // namespace
}  // namespace plovika
