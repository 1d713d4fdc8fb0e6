#include "intro/fire.h"

#include <algorithm>
#include <cstring>

#include "intro/video_memory.h"
#include "platform/machine.h"

namespace plovika::intro {

namespace {
constexpr int kComputedCells = kSparkRow * kFireColumns;  // rows 0 to 52: 8,480 cells
constexpr uint16_t kFirstTileOffset = 47840;              // row 149, column 160
constexpr uint16_t kSecondTileOffset = 48000;             // row 150, column 0
}  // namespace

void FireSparks(FireGrid& fire, uint8_t heat, Random& random) {
  uint16_t count = static_cast<uint16_t>(random.next(20) + 66);
  uint8_t* spark_row = fire.current.data() + kSparkRow * kFireColumns;
  for (uint16_t i = 0; i < count; ++i) spark_row[random.next(kFireColumns)] = heat;
}

void FireStep(FireGrid& fire) {
  std::memcpy(fire.previous.data() + 1, fire.current.data(), kFireCells);
  // Rows 0 to 52 are all written below; the spark row waits empty for the next sparks.
  std::memset(fire.current.data() + kComputedCells, 0, kFireColumns);
  const uint8_t* prev = fire.previous.data() + 1;  // prev[-1] and prev[kFireCells] are 0
  uint8_t* cur = fire.current.data();
  // In groups of a fixed size, which the compiler turns into vector instructions: a sum is at
  // most 2,040, so 16-bit lanes hold it.
  constexpr int kGroup = 16;
  static_assert(kComputedCells % kGroup == 0);
  for (int g = 0; g < kComputedCells; g += kGroup) {
    for (int p = g; p < g + kGroup; ++p) {
      auto sum = static_cast<uint16_t>(
          prev[p - 1] + prev[p + 1] +
          2 * (prev[p + kFireColumns - 1] + prev[p + kFireColumns] + prev[p + kFireColumns + 1]));
      auto v = static_cast<uint16_t>(sum >> 3);
      cur[p] = static_cast<uint8_t>(std::max<uint16_t>(v, 1) - 1);  // never below 0
    }
  }
}

void FireDraw(const FireGrid& fire, Machine& m) {
  uint8_t* frame = frame_buffer(m);
  for (int r = 0; r < kFireShownRows; ++r) {
    const uint8_t* row = fire.current.data() + r * kFireColumns;
    std::memcpy(frame + kFirstTileOffset + 320 * r, row, kFireColumns);
    std::memcpy(frame + kSecondTileOffset + 320 * r, row, kFireColumns);
  }
}

}  // namespace plovika::intro
