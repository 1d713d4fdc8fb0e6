// The set-up form's key loop, its field moves with the skipping rules for cards 0 and 3,
// Enter per field, and the configuration box.
#include "intro/setup_form.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace plovika::intro {

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kShiftTab = 0x0F;

constexpr uint8_t kBarBackground = 0x50;
constexpr uint8_t kNoBackground = 0x00;
constexpr uint8_t kLabelBackground = 0x10;
constexpr uint8_t kValueAttribute = 0x09;
constexpr uint8_t kDashAttribute = 0x07;
constexpr uint8_t kClearAttribute = 0x08;
// Has to show the same number as kHighestRate, which the constructor stores as the rate.
constexpr char kInitialRate[] = "22000";

constexpr int kCardNameCells = 17;
constexpr int kPortCells = 3;
constexpr int kRateCells = 5;

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

bool is_list_field(uint8_t field) { return field >= kFieldCard && field <= kFieldPort; }

// The entry of a list whose option key is `key`, from 1; 0 when `key` is none of them.
template <size_t N>
uint8_t option_for_value(const std::array<uint8_t, N>& values, uint8_t key) {
  // Matches the digit's value, not its position: '5' is entry 3 of the IRQ list but entry 4 of the
  // DMA list.
  auto it = std::find(values.begin(), values.end(), static_cast<uint8_t>(key - '0'));
  return it == values.end() ? 0 : static_cast<uint8_t>(it - values.begin() + 1);
}

uint8_t option_for_key(uint8_t field, uint8_t key) {
  if (key < '0' || key > '9') return 0;
  switch (field) {
    case kFieldCard:
      return key <= '3' ? static_cast<uint8_t>(key - '0' + 1) : 0;
    case kFieldIrq:
      return option_for_value(kIrqOptions, key);
    case kFieldDma:
      return option_for_value(kDmaOptions, key);
    case kFieldPort:
      // Here the key counts list entries instead: '3' is the third port, 230h.
      return key >= '1' && key <= '8' ? static_cast<uint8_t>(key - '0') : 0;
    default:
      return 0;
  }
}

}  // namespace

int option_count(uint8_t field) { return is_list_field(field) ? kPickLists[field - 1].count : 0; }

// Works on its own copy of `config`; the caller fetches the result through config(). The rate is
// set before the box is drawn, and the card's name is read back from the page, so the form image
// has to be in place first.
SetupForm::SetupForm(std::span<uint8_t> cells, const SetupEnvironment& env,
                     const SoundConfig& config)
    : cells_(cells), env_(env), config_(config) {
  config_.rate = kHighestRate;
  preset_from_environment(env_, config_);
  show_configuration(false);
  cells_.set_text_attribute(kDashAttribute);
  cells_.WriteAt(kRateEntryRow, kRateEntryCol, kInitialRate);
  show_highlight();
}

// A 0 only records that a scan code follows, and while the rate entry is open every byte goes
// there. The highlight comes off at the first byte, so none is shown between an extended key's two
// bytes.
void SetupForm::key(uint8_t byte) {
  if (done_) return;
  switch (stage_) {
    case Stage::kRateEntry:
      rate_key(byte);
      return;
    case Stage::kExtendedByte:
      stage_ = Stage::kFirstByte;
      act(byte, true);
      return;
    case Stage::kFirstByte:
      break;
  }
  uint8_t k = upper(byte);
  // Has to come before act(), because it finds the bar and the label through the old field_ and
  // option_.
  hide_highlight();
  if (k == 0) {
    stage_ = Stage::kExtendedByte;
    return;
  }
  act(k, false);
}

// From here the byte stands for the key, also an extended key's scan code: a scan code of
// 1Bh or 0Dh therefore acts as Esc or Enter.
void SetupForm::act(uint8_t key, bool extended) {
  if (extended) {
    extended_key(key);
  } else {
    ordinary_key(key);
  }
  show_highlight();
  // cancelled() goes by field_, so Esc has to move it to CANCEL as well as set done_.
  if (key == kEsc) {
    field_ = kFieldCancel;
    done_ = true;
  }
  if (key == kEnter) {
    enter();
    if (stage_ == Stage::kRateEntry) return;  // the rest comes when the entry closes
  }
  end_of_key();
}

void SetupForm::extended_key(uint8_t scan) {
  if (is_list_field(field_) && scan == kUp) move_option(-1);
  if (is_list_field(field_) && scan == kDown) move_option(+1);
  if (scan == kLeft || scan == kShiftTab) step_back();
  if (scan == kRight) step_forward();
}

// Moves the highlight only; config_ changes on Enter. The hot key of the current field keeps its
// option, while a jump to another field starts at option 1.
void SetupForm::ordinary_key(uint8_t key) {
  if (key == kTab) {
    step_forward();
    return;
  }
  auto hot = std::find(kHotKeys.begin(), kHotKeys.end(), static_cast<char>(key));
  if (hot != kHotKeys.end()) {
    auto field = static_cast<uint8_t>(hot - kHotKeys.begin() + 1);
    if (field != field_) {
      field_ = field;  // hot keys jump without the skipping rules
      option_ = 1;
    }
  }
  if (uint8_t option = option_for_key(field_, key)) option_ = option;
}

// Adding `count` keeps the dividend from going negative: with 4 entries, up from option 1 gives (1
// - 1 - 1 + 4) % 4 + 1 = 4. The count must not be 0, hence the callers' list-field check.
void SetupForm::move_option(int by) {
  int count = option_count(field_);
  option_ = static_cast<uint8_t>((option_ - 1 + by + count) % count + 1);
}

// The skipping follows config_.card, the card last committed, not the option under the bar. Back
// from OK, card 0 lands on the port and card 3 on the card list.
void SetupForm::step_back() {
  option_ = 1;
  field_ = field_ == kFieldCard ? uint8_t{kFieldCancel} : static_cast<uint8_t>(field_ - 1);
  if (config_.card == kCardGus && (field_ == kFieldIrq || field_ == kFieldRate)) --field_;
  if (config_.card == kCardNone && field_ >= kFieldIrq && field_ <= kFieldRate) field_ = kFieldCard;
}

void SetupForm::step_forward() {
  option_ = 1;
  field_ = field_ == kFieldCancel ? uint8_t{kFieldCard} : static_cast<uint8_t>(field_ + 1);
  // One extra step is enough: DMA and OK, the fields after IRQ and the rate, are not skipped for
  // this card.
  if (config_.card == kCardGus && (field_ == kFieldIrq || field_ == kFieldRate)) ++field_;
  if (config_.card == kCardNone && field_ >= kFieldIrq && field_ <= kFieldRate) field_ = kFieldOk;
}

void SetupForm::enter() {
  switch (field_) {
    case kFieldCard:
      config_.card = static_cast<SoundCard>(option_ - 1);
      take_card_settings(env_, config_.card, config_);
      // Redraws the whole box, since the new card can change the other values and decides which of
      // them show as dashes.
      show_configuration(true);
      break;
    case kFieldIrq:
      config_.irq = kIrqOptions[option_ - 1];
      show_irq(true);
      break;
    case kFieldDma:
      config_.dma = kDmaOptions[option_ - 1];
      show_dma(true);
      break;
    case kFieldPort:
      // Option 1 gives 210h; option 8, the last, gives 210h + 7 x 10h = 280h.
      config_.port = static_cast<uint16_t>(kFirstPortOption + (option_ - 1) * kPortOptionStep);
      show_port(true);
      break;
    case kFieldRate: {
      const CellArea& title = kFieldHighlight[kFieldRate - 1];
      cells_.SetBackground(title.row, title.col, kBarBackground, title.width);
      rate_entry_.start(cells_, config_.rate);
      stage_ = Stage::kRateEntry;
      break;
    }
    default:
      done_ = true;
      break;
  }
}

// Esc does not end the form from here; a rate has to be accepted first. Accepting one also does
// the closing step that act() skipped by returning early.
void SetupForm::rate_key(uint8_t key) {
  std::optional<uint16_t> rate = rate_entry_.key(cells_, key);
  if (!rate) return;  // refused or no Enter: the entry stays open
  config_.rate = *rate;
  const CellArea& title = kFieldHighlight[kFieldRate - 1];
  cells_.SetBackground(title.row, title.col, kLabelBackground, title.width);
  show_rate(true);
  stage_ = Stage::kFirstByte;
  end_of_key();
}

void SetupForm::end_of_key() { show_highlight(); }

void SetupForm::show_highlight() {
  set_bar(kBarBackground);
  cells_.HighlightLabel(kFieldHighlight[field_ - 1]);
}

// Must pair with a show_highlight(): a label in 1Dh rises to 1Fh and comes back to 1Dh, but a
// second call would take it down to 1Bh. Showing twice, as after Enter, changes nothing more.
void SetupForm::hide_highlight() {
  set_bar(kNoBackground);
  cells_.UnhighlightLabel(kFieldHighlight[field_ - 1]);
}

void SetupForm::set_bar(uint8_t background) {
  if (!is_list_field(field_)) return;
  const PickList& list = kPickLists[field_ - 1];
  // Options count from 1, so option 3 stands on row 23 + 3 - 1 = 25.
  cells_.SetBackground(list.first_row + option_ - 1, list.col, background, list.width);
}

// `clear` is set when an older value may stand in the box; a shorter new one would otherwise leave
// the old one's tail visible.
void SetupForm::show_configuration(bool clear) {
  if (clear) clear_value(kConfigCardRow, kCardNameCells);
  write_value(kConfigCardRow, kConfigValueCol, cells_.CardName(config_.card), false);
  show_irq(clear);
  show_dma(clear);
  show_port(clear);
  show_rate(clear);
}

void SetupForm::show_irq(bool clear) {
  if (clear) clear_value(kConfigIrqRow, 1);
  // Only the display is hidden; config_.irq keeps its value.
  bool hidden = config_.card == kCardGus || config_.card == kCardNone;
  write_value(kConfigIrqRow, kConfigValueCol, hidden ? "-" : std::to_string(config_.irq), hidden);
}

void SetupForm::show_dma(bool clear) {
  if (clear) clear_value(kConfigDmaRow, 1);
  bool hidden = config_.card == kCardNone;
  write_value(kConfigDmaRow, kConfigValueCol, hidden ? "-" : std::to_string(config_.dma), hidden);
}

void SetupForm::show_port(bool clear) {
  if (clear) clear_value(kConfigPortRow, kPortCells);
  bool hidden = config_.card == kCardNone;
  char hex[8];
  // Four digits with the first dropped fill the three cells: 220h becomes "0220", then "220".
  std::snprintf(hex, sizeof hex, "%04X", config_.port);
  write_value(kConfigPortRow, kConfigValueCol, hidden ? "---" : std::string(hex + 1), hidden);
}

void SetupForm::show_rate(bool clear) {
  if (clear) clear_value(kConfigRateRow, kRateCells);
  bool hidden = config_.card == kCardGus || config_.card == kCardNone;
  std::string rate = hidden ? "-----" : std::to_string(config_.rate);
  // Right-aligned: 22000 starts in column 27 + 1 - 5 = 23, 8000 in column 24.
  write_value(kConfigRateRow, kConfigRateEndCol + 1 - static_cast<int>(rate.size()), rate, hidden);
}

void SetupForm::clear_value(uint8_t row, int count) {
  cells_.set_text_attribute(kClearAttribute);
  cells_.WriteAt(row, kConfigValueCol,
                 std::string(static_cast<size_t>(count), static_cast<char>(kSmallDot)));
}

void SetupForm::write_value(uint8_t row, int col, const std::string& text, bool dash) {
  cells_.set_text_attribute(dash ? kDashAttribute : kValueAttribute);
  cells_.WriteAt(row, col, text);
}

}  // namespace plovika::intro
