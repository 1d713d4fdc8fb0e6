// The rate entry's keys and its five cells.
#include "intro/rate_entry.h"

#include "intro/setup_layout.h"

namespace plovika::intro {

namespace {
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEntryAttribute = 0x07;
constexpr uint8_t kOpenAttribute = 0x57;
const std::string kEmpty(kRateEntryWidth, static_cast<char>(kSmallDot));
}  // namespace

// Pads on the left: 8000 has four digits, so one dot goes before it. Until a digit or Backspace
// arrives, Enter can accept this rate as it stands.
void RateEntry::start(FormCells& cells, uint16_t rate) {
  std::string digits = std::to_string(rate);
  text_ = digits.size() < kRateEntryWidth ? kEmpty.substr(digits.size()) + digits : digits;
  count_ = kRateEntryWidth;
  first_key_pending_ = true;
  show(cells, kOpenAttribute);
  // The highlight was for the entry alone; text written after it must not inherit it.
  cells.set_text_attribute(kEntryAttribute);
}

void RateEntry::clear_on_first_key() {
  if (!first_key_pending_) return;
  first_key_pending_ = false;
  text_ = kEmpty;
  // From here the count is one more than the digits typed: 1 is empty, 6 is full.
  count_ = 1;
}

void RateEntry::show(FormCells& cells, uint8_t attribute) {
  cells.set_text_attribute(attribute);
  cells.WriteAt(kRateEntryRow, kRateEntryCol, text_);
}

std::optional<uint16_t> RateEntry::accepted() const {
  size_t first_digit = text_.find_first_not_of(static_cast<char>(kSmallDot));
  if (first_digit == std::string::npos) return std::nullopt;
  // At most five digits reach this point, so the conversion cannot overflow; leading zeros are
  // allowed, and 04000 gives 4000.
  unsigned long number = std::stoul(text_.substr(first_digit));
  if (number < kLowestRate || number > kHighestRate) return std::nullopt;
  return static_cast<uint16_t>(number);
}

std::optional<uint16_t> RateEntry::key(FormCells& cells, uint8_t key) {
  std::optional<uint16_t> rate;
  if (key == kBackspace) {
    clear_on_first_key();
    if (count_ > 1) {
      // Dropping the last cell and adding a dot in front keeps the text at five cells.
      text_ = static_cast<char>(kSmallDot) + text_.substr(0, text_.size() - 1);
      --count_;
    }
  } else if (key >= '0' && key <= '9') {
    clear_on_first_key();
    if (count_ <= kRateEntryWidth) {  // a sixth digit finds no place
      text_ = text_.substr(1) + static_cast<char>(key);
      ++count_;
    }
  } else if (key == kEnter) {
    rate = accepted();
  } else {
    // Leaves before the redraw, so an ignored key keeps the highlight.
    return std::nullopt;
  }
  show(cells, kEntryAttribute);
  return rate;
}

}  // namespace plovika::intro
