// The set-up form's typed-in sampling rate: five cells, dots in the empty places, digits
// right-aligned; Enter takes a number from 4,000 to 22,000 and refuses anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "intro/setup_cells.h"

namespace plovika::intro {

inline constexpr uint16_t kLowestRate = 4000;
inline constexpr uint16_t kHighestRate = 22000;

class RateEntry {
 public:
  // Shows `rate` in the entry, highlighted; the text attribute is 07h afterwards.
  void start(FormCells& cells, uint16_t rate);
  // One key as read; returns the rate when Enter accepts it. Keys other than Backspace,
  // Enter and the digits do nothing.
  std::optional<uint16_t> key(FormCells& cells, uint8_t key);

  const std::string& text() const { return text_; }

 private:
  void clear_on_first_key();
  void show(FormCells& cells, uint8_t attribute);
  std::optional<uint16_t> accepted() const;

  std::string text_;
  int count_ = 0;
  bool first_key_pending_ = false;
};

}  // namespace plovika::intro
