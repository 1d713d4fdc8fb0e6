// Checks of the set-up form's image against the places the form's logic uses.
#include "tools/artgen/setup_form.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "intro/setup_layout.h"
#include "tools/artgen/modes.h"
#include "tools/artgen/text_page.h"

namespace plovika::artgen {

namespace {

using intro::kFormColumns;
using intro::kFormRows;

constexpr uint8_t kNumberAttribute = 0x0E;
constexpr uint8_t kNameAttribute = 0x0F;
constexpr uint8_t kValueAreaAttribute = 0x07;
constexpr int kTitleRows = 17;

class FormImage {
 public:
  explicit FormImage(std::vector<uint8_t> cells) : cells_(std::move(cells)) {}

  uint8_t ch(int row, int col) const { return cells_[at(row, col)]; }
  uint8_t attr(int row, int col) const { return cells_[at(row, col) + 1]; }
  std::string text(int row, int col, size_t count) const {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += static_cast<char>(ch(row, col + static_cast<int>(i)));
    return s;
  }
  bool holds(int first_row, int last_row, std::string_view wanted) const {
    for (int r = first_row; r <= last_row; ++r) {
      if (text(r, 0, kFormColumns).find(wanted) != std::string::npos) return true;
    }
    return false;
  }
  const std::vector<uint8_t>& cells() const { return cells_; }

 private:
  static size_t at(int row, int col) { return static_cast<size_t>(2 * (row * kFormColumns + col)); }
  std::vector<uint8_t> cells_;
};

[[noreturn]] void refuse(std::string_view element, int row, int col, const std::string& why) {
  char where[32];
  std::snprintf(where, sizeof where, " at (%d, %d): ", row, col);
  throw std::runtime_error("setup form: " + std::string(element) + where + why);
}

std::string hex(uint8_t v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02Xh", v);
  return s;
}

void expect_text(const FormImage& f, std::string_view element, int row, int col,
                 std::string_view text) {
  if (f.text(row, col, text.size()) != text)
    refuse(element, row, col, "expected \"" + std::string(text) + "\"");
}

void expect_attributes(const FormImage& f, std::string_view element, int row, int col, int count,
                       std::initializer_list<uint8_t> allowed) {
  for (int i = 0; i < count; ++i) {
    uint8_t a = f.attr(row, col + i);
    if (std::find(allowed.begin(), allowed.end(), a) == allowed.end()) {
      refuse(element, row, col + i, "attribute " + hex(a) + " is not one the form works with");
    }
  }
}

// A label (or button) on blue: its hot-key letter in 12, the rest in 13 or 15.
void check_label(const FormImage& f, std::string_view element, const intro::CellArea& area,
                 char hot) {
  bool hot_seen = false;
  for (int r = 0; r < area.height; ++r) {
    expect_attributes(f, element, area.row + r, area.col, area.width, {0x1C, 0x1D, 0x1F});
    for (int c = 0; c < area.width; ++c) hot_seen |= f.attr(area.row + r, area.col + c) == 0x1C;
  }
  if (!hot_seen)
    refuse(element, area.row, area.col, std::string("no cell in colour 12 for the hot key ") + hot);
}

void check_labels(const FormImage& f) {
  constexpr std::string_view kLabels[] = {"Sound Card", "IRQ", "DMA", "I/O Port",
                                          "S A M P L E  (R)A T E"};
  constexpr std::string_view kNames[] = {"card label", "IRQ label", "DMA label", "port label",
                                         "rate title"};
  for (int i = 0; i < 5; ++i) {
    const intro::CellArea& a = intro::kFieldHighlight[i];
    expect_text(f, kNames[i], a.row, a.col, kLabels[i]);
    int hot = a.col + static_cast<int>(kLabels[i].find(intro::kHotKeys[i]));
    expect_attributes(f, kNames[i], a.row, hot, 1, {0x1C});
    check_label(f, kNames[i], a, intro::kHotKeys[i]);
  }
  check_label(f, "OK button", intro::kFieldHighlight[intro::kFieldOk - 1], 'O');
  check_label(f, "CANCEL button", intro::kFieldHighlight[intro::kFieldCancel - 1], 'C');
}

// One list entry between half-blocks: the number part in 14, the rest in 15.
void check_entry(const FormImage& f, std::string_view element, int row, const intro::PickList& list,
                 std::string_view text, int number_cells) {
  int last = list.col + list.width - 1;
  for (int col : {static_cast<int>(list.col), last}) {
    uint8_t c = f.ch(row, col);
    if (c != intro::kLeftHalfBlock && c != intro::kRightHalfBlock)
      refuse(element, row, col, "expected a half-block");
    expect_attributes(f, element, row, col, 1, {0x08, 0x09});
  }
  std::string padded(text);
  padded.resize(static_cast<size_t>(list.width - 2), ' ');
  expect_text(f, element, row, list.col + 1, padded);
  expect_attributes(f, element, row, list.col + 1, number_cells, {kNumberAttribute});
  int name_col = list.col + 1 + number_cells + (text.size() > 4 ? 1 : 0);
  expect_attributes(f, element, row, name_col, last - name_col, {kNameAttribute});
}

void check_lists(const FormImage& f) {
  const auto& lists = intro::kPickLists;
  for (int i = 0; i < 4; ++i)
    check_entry(f, "card list", lists[0].first_row + i, lists[0], intro::kCardEntries[i], 3);
  for (int i = 0; i < 4; ++i) {
    check_entry(f, "IRQ list", lists[1].first_row + i, lists[1],
                std::to_string(intro::kIrqOptions[i]), 1);
  }
  for (int i = 0; i < 6; ++i) {
    check_entry(f, "DMA list", lists[2].first_row + i, lists[2],
                std::to_string(intro::kDmaOptions[i]), 1);
  }
  for (int i = 0; i < 8; ++i) {
    char port[8];
    std::snprintf(port, sizeof port, "%Xh", intro::kFirstPortOption + i * intro::kPortOptionStep);
    check_entry(f, "port list", lists[3].first_row + i, lists[3], port, 3);
  }
}

void check_configuration_box(const FormImage& f) {
  constexpr std::string_view kElement = "current configuration box";
  if (!f.holds(35, 35, "Current Config")) refuse(kElement, 35, 0, "no title \"Current Config\"");
  struct Row {
    uint8_t row;
    std::string_view label;
    int value_cells;
    std::string_view unit;
  };
  constexpr Row kRows[] = {{intro::kConfigCardRow, "Sound Card : ", 17, ""},
                           {intro::kConfigIrqRow, "IRQ : ", 1, ""},
                           {intro::kConfigDmaRow, "DMA : ", 1, ""},
                           {intro::kConfigPortRow, "I/O Port : ", 3, "h"},
                           {intro::kConfigRateRow, "Sampling Rate : ", 5, "Hz"}};
  for (const Row& r : kRows) {
    int col = intro::kConfigValueCol;
    expect_text(f, kElement, r.row, col - static_cast<int>(r.label.size()), r.label);
    expect_attributes(f, kElement, r.row, col, r.value_cells, {kValueAreaAttribute});
    expect_text(f, kElement, r.row, col + r.value_cells, r.unit);
  }
}

void check_rate(const FormImage& f) {
  const intro::CellArea& title = intro::kFieldHighlight[intro::kFieldRate - 1];
  if (f.text(title.row + 1, title.col, title.width).find("(4000Hz..22000Hz)") ==
      std::string::npos) {
    refuse("rate title", title.row + 1, title.col,
           "expected \"(4000Hz..22000Hz)\" below the title");
  }
  std::string dots(intro::kRateEntryWidth, static_cast<char>(intro::kSmallDot));
  expect_text(f, "rate entry", intro::kRateEntryRow, intro::kRateEntryCol, dots + "Hz");
}

void check_title(const FormImage& f) {
  if (!f.holds(0, kTitleRows - 1, "\xF0Ver 1.1\xF0"))
    refuse("title", 0, 0, "no mark \"\xE2\x89\xA1Ver 1.1\xE2\x89\xA1\"");
  for (const intro::UserChar& c : intro::kFormChars) {
    if (!f.holds(0, kTitleRows - 1, std::string(1, static_cast<char>(c.code)))) {
      refuse("title frame", 0, 0, "the redrawn corner character " + hex(c.code) + " is not used");
    }
  }
}

}  // namespace

std::vector<uint8_t> read_setup_form(const std::string& text_dir) {
  FormImage form(
      read_text_page(text_dir + "/setup.txt", text_dir + "/setup.attr", {kFormRows, 0xFF}));
  check_title(form);
  check_labels(form);
  check_lists(form);
  check_configuration_box(form);
  check_rate(form);
  return form.cells();
}

int write_setup_form(const std::string& text_dir, const std::string& out_cpp) {
  std::vector<uint8_t> cells = read_setup_form(text_dir);
  std::ofstream f(out_cpp);
  f << "// Generated by artgen from assets/text/setup.txt and setup.attr: do not edit.\n"
       "#include \"intro/setup_image.h\"\n\n"
       "namespace plovika::intro {\n\n"
       "const std::array<uint8_t, kFormBytes> kSetupFormImage = {\n";
  for (size_t i = 0; i < cells.size(); ++i) {
    f << static_cast<int>(cells[i]) << (i % 20 == 19 ? ",\n" : ",");
  }
  f << "};\n\n}  // namespace plovika::intro\n";
  if (!f) throw std::runtime_error(out_cpp + ": cannot write");
  return 0;
}

}  // namespace plovika::artgen
