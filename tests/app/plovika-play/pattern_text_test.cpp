// The pattern view's notation: cells as note, sample and effect, and the module's patterns by
// order position, down to a file that ends inside them.
#include "app/plovika-play/pattern_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/module_layout.h"

namespace plovika::play {
namespace {

using formats::ModuleCell;

// Each case lists period, sample, effect and parameter. Sample and effect print in hex, so 0x1F
// reads 1F and 0xC with 0x40 reads C40, and a zero field prints as dashes.
TEST(PatternText, CellsInTrackerNotation) {
  struct Case {
    ModuleCell cell;
    const char* text;
  };
  const Case cases[] = {
      {{428, 1, 0xA, 0x0F}, "C-2 01 A0F"},
      {{0, 0, 0, 0}, "--- -- ---"},
      {{856, 0x1F, 0xC, 0x40}, "C-1 1F C40"},
      {{113, 0, 0, 0}, "B-3 -- ---"},
      {{57, 0, 0, 0}, "B-4 -- ---"},
      {{424, 2, 0, 0}, "C-2 02 ---"},   // a finetuned C-2 is still C-2
      {{1712, 3, 0, 0}, "??? 03 ---"},  // an octave below the table
      {{0, 0, 0, 0x37}, "--- -- 037"},  // an arpeggio is effect 0 with a parameter
      {{0, 0xFF, 0xF, 0xFF}, "--- FF FFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_text(c.cell), c.text) << c.text;
}

// Builds the header and zeroed patterns, with no tag or sample data. Zero bytes decode as empty
// cells, so a test writes only the cells it cares about.
std::vector<uint8_t> module_file(int channels, std::vector<uint8_t> orders, int patterns) {
  std::vector<uint8_t> file(formats::kModuleHeaderBytes +
                            patterns * formats::pattern_bytes(channels));
  file[formats::kSongLengthOffset] = static_cast<uint8_t>(orders.size());
  for (size_t i = 0; i < orders.size(); ++i) file[formats::kOrderTableOffset + i] = orders[i];
  return file;
}

// Cells lie row by row with the channels side by side: with 6 channels, row 63 of channel 0 is
// cell 63 * 6 = 378 of its pattern. The file must still have its full length, so any cut comes
// after this call.
void put_cell(std::vector<uint8_t>& file, int channels, int pattern, int row, int channel,
              const ModuleCell& cell) {
  const auto bytes = formats::encode_cell(cell);
  const size_t at = formats::kModuleHeaderBytes + pattern * formats::pattern_bytes(channels) +
                    (row * channels + channel) * formats::kCellBytes;
  std::copy(bytes.begin(), bytes.end(), file.begin() + at);
}

TEST(PatternText, SheetFollowsTheOrderTable) {
  std::vector<uint8_t> file = module_file(6, {1, 0, 1}, 2);
  // The last channel of pattern 1's first row, then the first channel of pattern 0's last row: a
  // wrong channel count or pattern size would move them.
  put_cell(file, 6, 1, 0, 5, {428, 0x11, 0xF, 0x06});
  put_cell(file, 6, 0, 63, 0, {856, 1, 0, 0});
  const PatternSheet sheet = pattern_sheet(file, 6);
  // The repeated 1 stays in the orders, while each pattern is held once, under its own number.
  EXPECT_EQ(sheet.orders, (std::vector<int>{1, 0, 1}));
  ASSERT_EQ(sheet.patterns.size(), 2u);
  ASSERT_EQ(sheet.patterns[1].size(), 64u);
  const std::string empty = "--- -- ---";
  EXPECT_EQ(sheet.patterns[1][0],
            empty + ' ' + empty + ' ' + empty + ' ' + empty + ' ' + empty + " C-2 11 F06");
  // One cell is 10 characters wide: 3 + 1 + 2 + 1 + 3.
  EXPECT_EQ(sheet.patterns[0][63].substr(0, 10), "C-1 01 ---");
}

TEST(PatternText, CellsPastTheFilesEndAreEmpty) {
  std::vector<uint8_t> file = module_file(4, {0}, 1);
  put_cell(file, 4, 0, 1, 0, {428, 1, 0, 0});
  file.resize(formats::kModuleHeaderBytes + 16 + 8 + 2);  // ends inside row 1's third cell
  const PatternSheet sheet = pattern_sheet(file, 4);
  ASSERT_EQ(sheet.patterns.size(), 1u);
  // The third cell has only two of its bytes in the file and shows as empty, like those wholly
  // past the end.
  EXPECT_EQ(sheet.patterns[0][1], "C-2 01 --- --- -- --- --- -- --- --- -- ---");
  EXPECT_EQ(sheet.patterns[0][63], "--- -- --- --- -- --- --- -- --- --- -- ---");
  // 100 bytes end inside the header, before any pattern.
  EXPECT_TRUE(pattern_sheet(std::vector<uint8_t>(100), 4).patterns.empty());
}

}  // namespace
}  // namespace plovika::play
