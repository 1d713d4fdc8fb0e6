// The fire in the bottom quarter of the screen: a heat grid half as wide as the screen, fed
// with sparks along its bottom row, spread upwards by a weighted average that cools each step,
// and copied to the screen as raw colour indices (palette A turns heat into colour).
#pragma once

#include <array>
#include <cstdint>

#include "intro/random.h"

namespace plovika {
class Machine;
}

namespace plovika::intro {

inline constexpr int kFireRows = 54;
inline constexpr int kFireColumns = 160;
inline constexpr int kFireCells = kFireRows * kFireColumns;  // 8,640
inline constexpr int kSparkRow = 53;
inline constexpr int kFireShownRows = 51;  // rows 0 to 50 reach the screen

// Cell (row, column) sits at index 160 x row + column in both grids. `previous` carries one
// cell of zeros before and after the grid so the propagation's linear neighbours just past the
// two ends read 0 without a test in the loop: previous cell p is previous[p + 1].
struct FireGrid {
  std::array<uint8_t, kFireCells> current{};
  std::array<uint8_t, kFireCells + 2> previous{};
};

// Drops Random(20) + 66 sparks of `heat` into the spark row of the current grid, each at
// column Random(160); the count is drawn first, then one column per spark.
void FireSparks(FireGrid& fire, uint8_t heat, Random& random);

// One propagation step: the current grid becomes the previous one, and each cell of rows 0 to
// 52 gets (left + right + 2 x (lower left + below + lower right)) / 8, cooled by one. The
// neighbours are taken by linear index, so they run over into the adjacent rows at the edges.
void FireStep(FireGrid& fire);

// Copies rows 0 to 50 to the frame buffer, each row twice side by side: at offsets
// 47,840 + 320 r and 48,000 + 320 r, so the right tile stands half a screen row higher.
void FireDraw(const FireGrid& fire, Machine& m);

}  // namespace plovika::intro
