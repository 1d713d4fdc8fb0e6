// The fire: sparks along the bottom row, the weighted average that carries the heat upwards
// with linear-index neighbours, and the two tiles on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "intro/fire.h"
#include "intro/random.h"
#include "platform/machine.h"

namespace plovika::intro {
namespace {

constexpr int cell(int row, int column) { return kFireColumns * row + column; }

struct Heat {
  int cell;
  uint8_t heat;
};

// Runs one step from a grid holding only `sparks` and checks every cell of the result.
void expect_step(std::initializer_list<Heat> start, std::initializer_list<Heat> expected,
                 const char* what) {
  FireGrid fire;
  for (Heat h : start) fire.current[h.cell] = h.heat;
  FireStep(fire);
  std::array<uint8_t, kFireCells> want{};
  for (Heat h : expected) want[h.cell] = h.heat;
  for (int p = 0; p < kFireCells; ++p) {
    ASSERT_EQ(fire.current[p], want[p])
        << what << ": cell " << p / kFireColumns << "," << p % kFireColumns;
  }
}

TEST(FireStep, SingleSparkReachesTheRowAboveWithLinearNeighbours) {
  // 205 x 2 >> 3 = 51, cooled to 50, in the three cells above; 205 >> 3 = 25, cooled to 24, in
  // a same-row neighbour. The spark row itself is never computed, so a spark only shows above.
  expect_step({{cell(53, 80), 205}}, {{cell(52, 79), 50}, {cell(52, 80), 50}, {cell(52, 81), 50}},
              "column 80");
  expect_step({{cell(53, 1), 205}}, {{cell(52, 0), 50}, {cell(52, 1), 50}, {cell(52, 2), 50}},
              "column 1");
  expect_step({{cell(53, 158), 205}},
              {{cell(52, 157), 50}, {cell(52, 158), 50}, {cell(52, 159), 50}}, "column 158");
  // Column 0 of the spark row is the lower right neighbour of row 51's last cell and the right
  // neighbour of row 52's last cell.
  expect_step({{cell(53, 0), 205}},
              {{cell(51, 159), 50}, {cell(52, 0), 50}, {cell(52, 1), 50}, {cell(52, 159), 24}},
              "column 0");
  // Column 159's lower right neighbour would be past the grid's end.
  expect_step({{cell(53, 159), 205}}, {{cell(52, 158), 50}, {cell(52, 159), 50}}, "column 159");
  // The first and last computed cells read 0 outside the grid.
  expect_step({{cell(0, 1), 205}}, {{cell(0, 0), 24}, {cell(0, 2), 24}}, "first cell");
}

TEST(FireStep, WeakHeatVanishesInTheNextRow) {
  for (uint8_t heat = 1; heat <= 7; ++heat) {
    expect_step({{cell(30, 80), heat}}, {}, "heat 1 to 7");
  }
  // 8 is the first heat that survives: twice 8 over 8 is 2, cooled to 1.
  expect_step({{cell(30, 80), 8}}, {{cell(29, 79), 1}, {cell(29, 80), 1}, {cell(29, 81), 1}},
              "heat 8");
}

TEST(FireStep, ZeroGridAndZeroSparksStayZero) {
  FireGrid fire;
  Random random(1234);
  for (int frame = 0; frame < 3; ++frame) {
    FireSparks(fire, 0, random);
    FireStep(fire);
  }
  EXPECT_TRUE(
      std::all_of(fire.current.begin(), fire.current.end(), [](uint8_t c) { return c == 0; }));
}

TEST(FireStep, HeatNeverExceedsTheSparksAndDiesWithoutThem) {
  FireGrid fire;
  Random random(99);
  uint8_t hottest = 0;
  for (int frame = 0; frame < 300; ++frame) {
    FireSparks(fire, 205, random);
    FireStep(fire);
    hottest = std::max(hottest, *std::max_element(fire.current.begin(), fire.current.end()));
  }
  EXPECT_LE(hottest, 205);
  EXPECT_GT(fire.current[cell(40, 80)], 0) << "a burning fire reaches the shown rows";
  // Heat 0, as in the last frame of the fade: the fire cools and rises away.
  for (int frame = 0; frame < 200; ++frame) {
    FireSparks(fire, 0, random);
    FireStep(fire);
  }
  EXPECT_TRUE(
      std::all_of(fire.current.begin(), fire.current.end(), [](uint8_t c) { return c == 0; }));
}

TEST(FireSparks, CountFirstThenOneColumnPerSpark) {
  FireGrid fire;
  Random random(0xC0FFEE);
  Random replay(0xC0FFEE);
  FireSparks(fire, 77, random);
  std::array<uint8_t, kFireCells> want{};
  int count = replay.next(20) + 66;
  for (int i = 0; i < count; ++i) want[cell(kSparkRow, replay.next(kFireColumns))] = 77;
  EXPECT_EQ(fire.current, want);
  EXPECT_EQ(random.next(1000), replay.next(1000)) << "no draws besides the count and columns";
}

TEST(FireDraw, TwoTilesHalfARowApart) {
  auto m = std::make_unique<Machine>();
  uint8_t* frame = m->memory().at(0xA0000);
  std::fill(frame, frame + 0x10000, 0xEE);
  FireGrid fire;
  for (int p = 0; p < kFireCells; ++p) fire.current[p] = static_cast<uint8_t>(p % 251);
  FireDraw(fire, *m);
  for (int r = 0; r < kFireShownRows; ++r) {
    for (int c = 0; c < kFireColumns; ++c) {
      uint8_t heat = fire.current[cell(r, c)];
      // Screen row 149 + r, columns 160 to 319; then row 150 + r, columns 0 to 159.
      ASSERT_EQ(frame[320 * (149 + r) + 160 + c], heat) << r << "," << c;
      ASSERT_EQ(frame[320 * (150 + r) + c], heat) << r << "," << c;
    }
  }
  EXPECT_EQ(frame[47839], 0xEE) << "nothing before the first tile";
  EXPECT_EQ(frame[64159], fire.current[cell(50, 159)]) << "row 50's second copy runs past 64,000";
  EXPECT_EQ(frame[64160], 0xEE);
}

}  // namespace
}  // namespace plovika::intro
