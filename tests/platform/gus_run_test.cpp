// The gus voices' steady runs: every path this processor can take adds the same sums as the
// one-update-at-a-time definition, over steps below, at and above what a vector path's window
// of bytes reaches, odd run lengths and fractions, and the extremes of samples and gains.
#include "platform/gus_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/gus.h"

namespace plovika {
namespace {

constexpr uint32_t kBytes = 1u << 16;

// Each update: the sample under the position, at each side's gain, then a step.
std::vector<int32_t> by_definition(const std::vector<uint8_t>& memory, const GusRun& run,
                                   int frames, std::vector<int32_t> mix) {
  uint32_t position = run.position;
  for (int i = 0; i < frames; ++i) {
    const int32_t a = static_cast<int8_t>(memory[position >> 9]);
    const int32_t b = static_cast<int8_t>(memory[(position >> 9) + 1]);
    const int32_t s = a * 512 + (b - a) * static_cast<int32_t>(position & 511);
    mix[2 * i] += s * run.left >> 15;
    mix[2 * i + 1] += s * run.right >> 15;
    position += run.step;
  }
  return mix;
}

TEST(GusRun, EveryPathAddsWhatEachUpdateWouldOneByOne) {
  std::mt19937 random(7);
  std::vector<uint8_t> memory(kBytes);
  for (uint8_t& byte : memory) byte = static_cast<uint8_t>(random());
  // The extremes: -128 after 127 and 127 after -128, where a * 512 + (b - a) * frac swings most.
  for (uint32_t i = 0; i < 64; ++i) memory[i] = i % 2 ? 0x80 : 0x7F;
  std::vector<int32_t> start(2 * Gus::kBlockFrames);
  for (int32_t& v : start) v = static_cast<int32_t>(random() % 200001) - 100000;

  const uint32_t steps[] = {0, 1, 97, 511, 512, 513, 1024, 2389, 2390, 4096, 32767};
  const int lengths[] = {0, 1, 7, 8, 9, 63, Gus::kBlockFrames};
  const uint32_t positions[] = {0, 511, (kBytes / 2) << 9 | 0x123, (kBytes / 2 + 5) << 9 | 511};
  struct Gains {
    int32_t left, right;
  };
  const Gains gains[] = {{32768, 0}, {0, 32768}, {23170, 23170}, {1, 12345}};
  const std::vector<GusRunPath> paths = gus_run_paths();
  ASSERT_FALSE(paths.empty());
  for (const GusRunPath& path : paths) {
    for (uint32_t step : steps) {
      for (int frames : lengths) {
        for (uint32_t position : positions) {
          for (const Gains& g : gains) {
            const GusRun run = {position, step, g.left, g.right};
            std::vector<int32_t> mix = start;
            path.mix(memory.data(), run, frames, mix.data());
            ASSERT_EQ(mix, by_definition(memory, run, frames, start))
                << path.name << ": step " << step << ", " << frames << " frames from " << position
                << ", gains " << g.left << " and " << g.right;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace plovika
