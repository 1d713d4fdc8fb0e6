// The set-up form's drawing operations on its 80 x 50 text cells: text with the current
// attribute, backgrounds, label highlights and the card names read back from the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "intro/setup_layout.h"

namespace plovika::intro {

class FormCells {
 public:
  // `cells` is the 80 x 50 page, character then attribute per cell.
  explicit FormCells(std::span<uint8_t> cells) : cells_(cells) {}

  void set_text_attribute(uint8_t attribute) { text_attribute_ = attribute; }

  // Writes the characters into consecutive cells with the current text attribute.
  void WriteAt(int row, int col, std::string_view text);
  // For `count` cells: attribute := (attribute AND 0Fh) + background.
  void SetBackground(int row, int col, uint8_t background, int count);
  // Label colours 12 and 13 rise to 14 and 15; other attributes stay.
  void HighlightLabel(const CellArea& area);
  // Every attribute from 1Ch to 7Fh goes down by 2, so a cell stored in colour 15 comes back
  // in 13 after its first visit.
  void UnhighlightLabel(const CellArea& area);
  // The card's name as the card list shows it: from column 12 of its row up to two blanks in
  // a row, at most 17 characters.
  std::string CardName(uint8_t card) const;

  uint8_t character(int row, int col) const { return cells_[offset(row, col)]; }
  uint8_t attribute(int row, int col) const { return cells_[offset(row, col) + 1]; }

 private:
  // Cells past the page's end wrap round, as text memory does, so nothing is written outside.
  size_t offset(int row, int col) const {
    return static_cast<size_t>(2 * (row * kFormColumns + col)) % cells_.size();
  }
  template <typename Change>
  void change_attributes(const CellArea& area, Change change);

  std::span<uint8_t> cells_;
  uint8_t text_attribute_ = 0x0F;
};

}  // namespace plovika::intro
