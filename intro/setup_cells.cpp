// The set-up form's cell operations, on a plain page of text cells.
#include "intro/setup_cells.h"

namespace plovika::intro {

void FormCells::WriteAt(int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    size_t at = offset(row, col + static_cast<int>(i));
    cells_[at] = static_cast<uint8_t>(text[i]);
    cells_[at + 1] = text_attribute_;
  }
}

// The background value already sits in the high four bits, so it can be added once the old one is
// masked off: 0x1D with background 0x50 gives 0x0D + 0x50 = 0x5D, and the text colour survives.
void FormCells::SetBackground(int row, int col, uint8_t background, int count) {
  for (int i = 0; i < count; ++i) {
    uint8_t& a = cells_[offset(row, col + i) + 1];
    a = static_cast<uint8_t>((a & 0x0F) + background);
  }
}

template <typename Change>
void FormCells::change_attributes(const CellArea& area, Change change) {
  for (int r = 0; r < area.height; ++r) {
    for (int c = 0; c < area.width; ++c) {
      uint8_t& a = cells_[offset(area.row + r, area.col + c) + 1];
      a = change(a);
    }
  }
}

void FormCells::HighlightLabel(const CellArea& area) {
  change_attributes(area, [](uint8_t a) -> uint8_t {
    return a == 0x1C ? 0x1E : a == 0x1D ? 0x1F : a;
  });
}

void FormCells::UnhighlightLabel(const CellArea& area) {
  change_attributes(area, [](uint8_t a) -> uint8_t {
    // Not a strict inverse of the highlight: 0x1F goes to 0x1D, but a second call would take it on
    // to 0x1B.
    return a >= 0x1C && a <= 0x7F ? static_cast<uint8_t>(a - 2) : a;
  });
}

std::string FormCells::CardName(uint8_t card) const {
  std::string name;
  int row = kListTopRow + card;
  // A single blank belongs to the name. "Sound Blaster Pro" fills all 17 cells, so there the
  // length limit ends the loop, not the blanks.
  for (int col = kCardNameCol; name.size() < kCardNameMax; ++col) {
    char c = static_cast<char>(character(row, col));
    if (c == ' ' && character(row, col + 1) == ' ') break;
    name += c;
  }
  return name;
}

}  // namespace plovika::intro
