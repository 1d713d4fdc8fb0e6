// The set-up form's logic on a plain page: key sequences against the field, the highlighted
// option and the configuration, the configuration box, the rate entry and the label colours.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "intro/setup_form.h"
#include "intro/setup_image.h"

namespace plovika::intro {
namespace {

// The form fills unused places in its value fields with this character, so the tests expect it
// wherever a value is shorter than its field.
constexpr uint8_t kDot = 0xF9;
const std::string kFiveDots(5, static_cast<char>(kDot));

using Keys = std::vector<uint8_t>;
// Keys without a character arrive as two bytes, a zero and then the scan code. The form therefore
// has to remember the zero between two calls of key().
Keys ext(uint8_t scan) { return {0x00, scan}; }
const Keys kUpKey = ext(0x48), kDownKey = ext(0x50), kLeftKey = ext(0x4B), kRightKey = ext(0x4D),
           kShiftTabKey = ext(0x0F);
constexpr uint8_t kTab = 0x09, kEnter = 0x0D, kEsc = 0x1B, kBackspace = 0x08;

// Keys written as a list of pieces: strings type their characters, Keys add their bytes.
struct KeyList {
  Keys bytes;
  KeyList(std::initializer_list<std::variant<std::string, Keys, uint8_t>> parts) {
    for (const auto& p : parts) {
      if (auto* s = std::get_if<std::string>(&p)) bytes.insert(bytes.end(), s->begin(), s->end());
      if (auto* k = std::get_if<Keys>(&p)) bytes.insert(bytes.end(), k->begin(), k->end());
      if (auto* b = std::get_if<uint8_t>(&p)) bytes.push_back(*b);
    }
  }
};

// The first string is the ULTRASND setting, the second the BLASTER setting. In BLASTER, type 4
// gives card 1 and type 1 gives card 2. In ULTRASND, 240 is the hexadecimal port and the 5 after
// the first comma is the DMA channel.
const SetupEnvironment kNoEnvironment{};
const SetupEnvironment kSbPro{"", "A220 I5 D1 T4"};
const SetupEnvironment kSbMono{"", "A220 I5 D1 T1"};
const SetupEnvironment kGus{"240,5,5,11,7", ""};

struct Form {
  // The cells must be declared before the form, which is built on them and draws into them. Each
  // Form starts from a fresh copy of the image, so no case sees another's screen.
  std::vector<uint8_t> cells{kSetupFormImage.begin(), kSetupFormImage.end()};
  SetupForm form;
  explicit Form(const SetupEnvironment& env, const Keys& keys = {})
      : form(cells, env, SoundConfig{}) {
    type(keys);
  }
  void type(const Keys& keys) {
    for (uint8_t k : keys) form.key(k);
  }
  std::string text(int row, int col, size_t count) const {
    std::string s;
    // A cell is two bytes, the character and then its attribute, with 80 cells to a row. Row 39,
    // column 59 is cell 3,179, so its character is byte 6,358 and its attribute byte 6,359.
    for (size_t i = 0; i < count; ++i) s += static_cast<char>(cells[2 * (row * 80 + col + i)]);
    return s;
  }
  uint8_t attr(int row, int col) const { return cells[2 * (row * 80 + col) + 1]; }
};

// Expected configuration values, in SoundConfig's order.
struct Values {
  int card, irq, dma, port, rate;
};

void expect_config(const SoundConfig& got, const Values& want) {
  EXPECT_EQ(got.card, want.card);
  EXPECT_EQ(got.irq, want.irq);
  EXPECT_EQ(got.dma, want.dma);
  EXPECT_EQ(got.port, want.port);
  EXPECT_EQ(got.rate, want.rate);
}

struct LoopCase {
  const char* name;
  SetupEnvironment env;
  KeyList keys;
  // Fields count from 1: card, IRQ, DMA, port, rate, OK, CANCEL. Options count from 1 within a
  // list, so card 3 is option 4 and port 280h is option 8.
  uint8_t field, option;
  Values config;
  // The defaults suit the cases that leave the form open; those that end it give both flags.
  bool done = false, cancelled = false;
};

// Each case types its keys into a new form and checks only the final state. The highlighted option
// and the committed value are separate: with BLASTER set, D and Up wrap from DMA option 1 to
// option 6, but the configuration takes channel 7 only at Enter. Moving to another field puts the
// option back to 1.
TEST(SetupFormKeys, SequencesEndOnTheirFieldOptionAndConfiguration) {
  // clang-format off
  const LoopCase cases[] = {
      {"no environment starts on card 3", kNoEnvironment, {}, 1, 1, {3, 0, 0, 0, 22000}},
      {"card 3: Right goes straight to OK", kNoEnvironment, {kRightKey}, 6, 1, {3, 0, 0, 0, 22000}},
      {"card 3: Left from card wraps to CANCEL", kNoEnvironment, {kLeftKey}, 7, 1, {3, 0, 0, 0, 22000}},
      {"card 3: Left from OK goes straight to card", kNoEnvironment, {kRightKey, kLeftKey}, 1, 1,
       {3, 0, 0, 0, 22000}},
      {"card 3: hot keys still reach IRQ", kNoEnvironment, {"I"}, 2, 1, {3, 0, 0, 0, 22000}},
      {"BLASTER preset, Right walks every field", kSbPro, {kRightKey, kRightKey, kRightKey, kRightKey},
       5, 1, {1, 5, 1, 0x220, 22000}},
      {"type 1 in BLASTER gives card 2", kSbMono, {}, 1, 1, {2, 5, 1, 0x220, 22000}},
      {"card 0: Right passes over IRQ", kGus, {kRightKey}, 3, 1, {0, 0, 5, 0x240, 22000}},
      {"card 0: Right passes over the rate", kGus, {kRightKey, kRightKey, kRightKey}, 6, 1,
       {0, 0, 5, 0x240, 22000}},
      {"card 0: Left passes back over both", kGus, {kLeftKey, kLeftKey, kLeftKey, kLeftKey}, 3, 1,
       {0, 0, 5, 0x240, 22000}},
      {"card 0: I and R still reach them", kGus, {"I"}, 2, 1, {0, 0, 5, 0x240, 22000}},
      {"card 0: R reaches the rate", kGus, {"r"}, 5, 1, {0, 0, 5, 0x240, 22000}},
      {"Tab moves like Right, Shift+Tab like Left", kSbPro, {kTab, kTab, kShiftTabKey}, 2, 1,
       {1, 5, 1, 0x220, 22000}},
      {"CANCEL forward wraps to card", kSbPro, {"C", kRightKey}, 1, 1, {1, 5, 1, 0x220, 22000}},
      {"the bar starts on the first entry whatever is committed", kSbMono, {}, 1, 1,
       {2, 5, 1, 0x220, 22000}},
      {"Up on the first DMA entry wraps to 7", kSbPro, {"D", kUpKey, kEnter}, 3, 6,
       {1, 5, 7, 0x220, 22000}},
      {"Down on the last DMA entry wraps to 0", kSbPro, {"D", kUpKey, kDownKey, kEnter}, 3, 1,
       {1, 5, 0, 0x220, 22000}},
      {"Up and Down do nothing off the lists", kSbPro, {"O", kUpKey, kDownKey}, 6, 1,
       {1, 5, 1, 0x220, 22000}},
      {"moving the bar commits nothing", kSbPro, {kDownKey, kDownKey, kRightKey}, 2, 1,
       {1, 5, 1, 0x220, 22000}},
      {"leaving a field loses the choice", kSbPro, {"P", "8", "S", "P"}, 4, 1, {1, 5, 1, 0x220, 22000}},
      {"the hot key of the current field keeps its option", kSbPro, {"P", "8", "P"}, 4, 8,
       {1, 5, 1, 0x220, 22000}},
      {"option keys pick by value", kSbPro, {"I", "7", kEnter, "D", "6", kEnter, "P", "3", kEnter}, 4, 3,
       {1, 7, 6, 0x230, 22000}},
      {"keys that are no option change nothing", kSbPro, {"I", "4", "9", "D", "2", "P", "9"}, 4, 1,
       {1, 5, 1, 0x220, 22000}},
      {"Enter on card 3 keeps the rest", kSbPro, {"3", kEnter}, 1, 4, {3, 5, 1, 0x220, 22000}},
      {"card 1 brings back BLASTER's port", kSbPro, {"P", "5", kEnter, "S", "2", kEnter}, 1, 3,
       {2, 5, 1, 0x220, 22000}},
      {"card 0 takes nothing without ULTRASND", kSbPro, {"0", kEnter}, 1, 1, {0, 5, 1, 0x220, 22000}},
      {"card 0 takes ULTRASND's port again", kGus, {"P", "1", kEnter, "S", kEnter}, 1, 1,
       {0, 0, 5, 0x240, 22000}},
      {"an extended 0Dh is Enter", kSbPro, {kDownKey, ext(0x0D)}, 1, 2, {1, 5, 1, 0x220, 22000}},
      {"an extended 1Bh is Esc", kSbPro, {ext(0x1B)}, 7, 1, {1, 5, 1, 0x220, 22000}, true, true},
      {"Esc on a list", kSbPro, {"P", kDownKey, kEsc}, 7, 2, {1, 5, 1, 0x220, 22000}, true, true},
      {"Esc on OK", kSbPro, {"O", kEsc}, 7, 1, {1, 5, 1, 0x220, 22000}, true, true},
      {"Enter on CANCEL", kSbPro, {"c", kEnter}, 7, 1, {1, 5, 1, 0x220, 22000}, true, true},
      {"Enter on OK returns the configuration", kSbPro, {"I", "3", kEnter, "o", kEnter}, 6, 1,
       {1, 3, 1, 0x220, 22000}, true, false},
      {"rate 1, 1, 0, 2, 5 gives 11025", kSbPro, {"R", kEnter, "11025", kEnter}, 5, 1,
       {1, 5, 1, 0x220, 11025}},
      {"the lowest and highest rates pass", kSbPro, {"R", kEnter, "4000", kEnter, kEnter, "22000", kEnter},
       5, 1, {1, 5, 1, 0x220, 22000}},
      {"Enter on the rate as it stands keeps it", kSbPro, {"R", kEnter, kEnter}, 5, 1,
       {1, 5, 1, 0x220, 22000}},
      {"a sixth digit is ignored", kSbPro, {"R", kEnter, "123456", kEnter}, 5, 1, {1, 5, 1, 0x220, 12345}},
      {"Backspace drops the last digit", kSbPro, {"R", kEnter, "80001", kBackspace, kEnter}, 5, 1,
       {1, 5, 1, 0x220, 8000}},
      {"Esc inside the rate entry is ignored", kSbPro, {"R", kEnter, kEsc, "9000", kEnter}, 5, 1,
       {1, 5, 1, 0x220, 9000}},
      {"after the rate the keys move again", kSbPro, {"R", kEnter, "9000", kEnter, kRightKey}, 6, 1,
       {1, 5, 1, 0x220, 9000}},
  };
  // clang-format on
  for (const LoopCase& c : cases) {
    Form f(c.env, c.keys.bytes);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.form.field(), c.field);
    // Esc jumps to CANCEL without resetting the option, so Esc after one Down on the port list
    // ends with field 7 and option 2.
    EXPECT_EQ(f.form.option(), c.option);
    expect_config(f.form.config(), c.config);
    EXPECT_EQ(f.form.done(), c.done);
    EXPECT_EQ(f.form.cancelled(), c.cancelled);
    // Cases that open the rate entry also close it with an accepted Enter, so an entry left open
    // here means that a valid rate was refused.
    EXPECT_FALSE(f.form.in_rate_entry());
  }
}

TEST(SetupFormKeys, RefusedRatesLeaveTheEntryOpen) {
  struct Case {
    const char* name;
    KeyList typed;
    // Rates are right-aligned, so four digits leave one leading dot. The expected strings are
    // split after \xF9 because a hex escape takes in all hex digits that follow, and 3999 would
    // become part of it.
    std::string shown;
  } cases[] = {
      {"70000 is above the range", {"70000"}, "70000"},
      {"3999 is below it",
       {"3999"},
       "\xF9"
       "3999"},
      {"Backspace first empties the field", {kBackspace}, kFiveDots},
      {"an empty field", {"12", kBackspace, kBackspace}, kFiveDots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // R moves to the rate field and Enter opens the entry, which starts with the current 22000 in
    // it. That is why a Backspace as the first key clears the whole field and not just one digit.
    Form f(kSbPro, {'R', kEnter});
    f.type(c.typed.bytes);
    f.type({kEnter});
    EXPECT_TRUE(f.form.in_rate_entry());
    EXPECT_EQ(f.text(39, 59, 5), c.shown);
    // The refused number stays on the screen but is not committed, so the configuration keeps its
    // old rate.
    EXPECT_EQ(f.form.config().rate, 22000);
    // Outside the entry Esc would cancel the form and O would move to OK, so this shows that the
    // entry takes the keys first.
    f.type({kEsc, 'O'});  // neither leaves the entry
    EXPECT_TRUE(f.form.in_rate_entry());
    EXPECT_FALSE(f.form.done());
  }
}

TEST(SetupFormScreen, InitialConfigurationWithoutEnvironmentShowsDashes) {
  Form f(kNoEnvironment);
  // The configuration box has one value per row from column 23: card, IRQ, DMA, port and rate on
  // rows 37 to 41. Values in use have attribute 09h, dashes 07h.
  EXPECT_EQ(f.text(37, 23, 8), "No Sound");
  EXPECT_EQ(f.attr(37, 23), 0x09);
  EXPECT_EQ(f.text(38, 23, 1), "-");
  EXPECT_EQ(f.text(39, 23, 1), "-");
  EXPECT_EQ(f.text(40, 23, 4), "---h");
  EXPECT_EQ(f.text(41, 23, 7), "-----Hz");
  for (int row = 38; row <= 41; ++row) EXPECT_EQ(f.attr(row, 23), 0x07) << row;
  // The rate field outside the box still shows 22000, since the configuration keeps that rate on
  // card 3 and only the box hides it.
  EXPECT_EQ(f.text(39, 59, 7), "22000Hz");
  EXPECT_EQ(f.attr(39, 59), 0x07);
}

TEST(SetupFormScreen, ValuesShowInTheirPlacesAndEnterClearsWithDots) {
  Form f(kSbPro);
  EXPECT_EQ(f.text(37, 23, 17), "Sound Blaster Pro");
  EXPECT_EQ(f.text(38, 23, 1), "5");
  EXPECT_EQ(f.text(39, 23, 1), "1");
  EXPECT_EQ(f.text(40, 23, 4), "220h");
  EXPECT_EQ(f.text(41, 23, 7), "22000Hz");
  EXPECT_EQ(f.attr(41, 27), 0x09);
  // A shorter name and a four-digit rate leave dots in attribute 08h.
  f.type({'2', kEnter, 'R', kEnter, '4', '0', '0', '0', kEnter, 'P', '8', kEnter});
  // "Sound Blaster" has 13 characters, so the last four of the 17 cells, columns 36 to 39, must be
  // overwritten with dots or the end of the longer name would remain.
  EXPECT_EQ(f.text(37, 23, 17), "Sound Blaster" + std::string(4, static_cast<char>(kDot)));
  EXPECT_EQ(f.attr(37, 36), 0x08);
  EXPECT_EQ(f.text(41, 23, 5),
            "\xF9"
            "4000");
  EXPECT_EQ(f.attr(41, 23), 0x08);
  EXPECT_EQ(f.text(40, 23, 3), "280");
  // Card 0 hides IRQ and rate; card 3 hides everything.
  f.type({'S', '0', kEnter});
  // ULTRASND is empty here, so choosing card 0 changes the card alone and DMA stays at 1.
  EXPECT_EQ(f.text(37, 23, 17), "Gravis Ultrasound");
  EXPECT_EQ(f.text(38, 23, 1), "-");
  EXPECT_EQ(f.text(39, 23, 1), "1");
  EXPECT_EQ(f.text(41, 23, 5), "-----");
  f.type({'3', kEnter});
  // The 3 needs no S before it, because the form is still on the card field. "No Sound" fills 8 of
  // the 17 cells and leaves 9 dots.
  EXPECT_EQ(f.text(37, 23, 17), "No Sound" + std::string(9, static_cast<char>(kDot)));
  EXPECT_EQ(f.text(40, 23, 3), "---");
}

TEST(SetupFormScreen, BarAndLabelHighlightsFollowTheField) {
  Form f(kSbMono);
  // The bar over the first card whatever is committed; the label's 12 and 13 raised.
  for (int col = 7; col <= 29; ++col) EXPECT_EQ(f.attr(23, col) >> 4, 5) << col;
  // The high four bits of an attribute are the background, where 5 is the bar and 0 the plain
  // list. The bar starts on the first entry even though BLASTER has committed card 2.
  EXPECT_EQ(f.attr(25, 8) >> 4, 0) << "card 2, the committed one, is not barred";
  EXPECT_EQ(f.attr(19, 14), 0x1E);
  EXPECT_EQ(f.attr(19, 15), 0x1F);
  f.type(kDownKey);
  EXPECT_EQ(f.attr(23, 8) >> 4, 0);
  EXPECT_EQ(f.attr(24, 8) >> 4, 5);
  f.type({'O'});
  EXPECT_EQ(f.attr(24, 8) >> 4, 0) << "the bar leaves with the field";
  // Leaving the field takes back the two steps the highlight added: 14 returns to 12, and 15 to
  // 13.
  EXPECT_EQ(f.attr(19, 14), 0x1C);
  EXPECT_EQ(f.attr(19, 15), 0x1D);
  EXPECT_EQ(f.attr(44, 50) & 0x0F, 0x0E) << "the OK button's hot letter raised";
}

// Highlighting raises 12 and 13 by two but leaves 15 alone, while unhighlighting lowers 15 as
// well. A cell stored as 1Fh therefore drops to 1Dh on the first visit's end and from then on
// alternates between 1Dh and 1Fh; it never shows 1Fh again while the field is left.
TEST(SetupFormScreen, LabelCellStoredInFifteenShowsThirteenAfterOneVisit) {
  ASSERT_EQ(kSetupFormImage[2 * (19 * 80 + 19) + 1], 0x1F);  // the blank inside "Sound Card"
  Form f(kSbPro);
  EXPECT_EQ(f.attr(19, 19), 0x1F);
  f.type(kRightKey);
  EXPECT_EQ(f.attr(19, 19), 0x1D);
  f.type(kLeftKey);
  EXPECT_EQ(f.attr(19, 19), 0x1F);
}

TEST(SetupFormScreen, RateEntryColoursAndTitleBar) {
  Form f(kSbPro, {'R', kEnter});
  // The highlight marks the old value as one that the first digit replaces. After 9 is typed the
  // field holds four dots and the 9, in plain 07h.
  EXPECT_EQ(f.attr(39, 59), 0x57) << "the entry opens highlighted";
  for (int col = 52; col < 73; ++col) EXPECT_EQ(f.attr(34, col) >> 4, 5) << col;
  f.type({'9'});
  EXPECT_EQ(f.text(39, 59, 5),
            "\xF9\xF9\xF9\xF9"
            "9");
  EXPECT_EQ(f.attr(39, 59), 0x07);
  f.type({'0', '0', '0', kEnter});
  // An accepted rate gives the title bar on row 34 its background 1 again. The field itself is
  // still current, so its hot letter must be highlighted afresh.
  for (int col = 52; col < 73; ++col) EXPECT_EQ(f.attr(34, col) >> 4, 1) << col;
  EXPECT_EQ(f.attr(34, 66), 0x1E) << "the title's hot letter highlighted again";
  EXPECT_EQ(f.text(41, 23, 5),
            "\xF9"
            "9000");
}

// The settings are read by character position and not by their letters. "I10" yields IRQ 1 and
// pushes the D onto the DMA position, which then reads as 0. A character that is no digit, or a
// string that ends too early, gives 0 as well, and a bad digit anywhere in the port makes the
// whole port 0.
TEST(SetupFormPreset, OneDigitFieldsReadAsDecimal) {
  struct Case {
    const char* blaster;
    Values config;
  } cases[] = {
      {"A220 I10 D1 T6", {1, 1, 0, 0x220, 22000}},  // the DMA field falls on the letter D
      {"A240 IX D3 T1", {2, 0, 3, 0x240, 22000}},
      {"A2Z0 I7 D1 T4", {1, 7, 1, 0, 22000}},
      {"A220", {1, 0, 0, 0x220, 22000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blaster);
    Form f({"", c.blaster});
    expect_config(f.form.config(), c.config);
  }
  // With both variables set, port and DMA also come from ULTRASND: the result is 240h and 0, not
  // BLASTER's 220h and 1.
  Form both({"240,X,5", "A220 I5 D1 T4"});
  EXPECT_EQ(both.form.config().card, 0) << "ULTRASND wins";
  EXPECT_EQ(both.form.config().port, 0x240);
  EXPECT_EQ(both.form.config().dma, 0) << "character 5 of 240,X,5 is X";
}

TEST(SetupFormCells, LabelHighlightRules) {
  std::vector<uint8_t> page(2 * 80 * 50);
  FormCells cells(page);
  const uint8_t stored[] = {0x1C, 0x1D, 0x1E, 0x1F, 0x1B, 0x20, 0x7F, 0x80, 0x07};
  // Only the foregrounds 12 and 13 on background 1 go up by two here; values already at 14 or 15
  // stay, so highlighting twice does no more than once.
  const uint8_t lit[] = {0x1E, 0x1F, 0x1E, 0x1F, 0x1B, 0x20, 0x7F, 0x80, 0x07};
  // Lowering subtracts two from the whole byte for the samples from 1Ch to 7Fh and leaves those
  // outside alone. No bits are masked, so 20h becomes 1Eh and the background changes with it.
  const uint8_t lowered[] = {0x1A, 0x1B, 0x1C, 0x1D, 0x1B, 0x1E, 0x7D, 0x80, 0x07};
  CellArea area{10, 0, 9, 1};
  for (int i = 0; i < 9; ++i) page[2 * (800 + i) + 1] = stored[i];
  cells.HighlightLabel(area);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cells.attribute(10, i), lit[i]) << i;
  // The first pass changed the cells in place, so the stored values are put back before the
  // second. Row 10 starts at cell 800.
  for (int i = 0; i < 9; ++i) page[2 * (800 + i) + 1] = stored[i];
  cells.UnhighlightLabel(area);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(cells.attribute(10, i), lowered[i]) << i;
  cells.SetBackground(10, 0, 0x50, 2);
  // SetBackground replaces the high four bits and keeps the foreground: the lowered 1Ah becomes
  // 5Ah and 1Bh becomes 5Bh.
  EXPECT_EQ(cells.attribute(10, 0), 0x5A);
  EXPECT_EQ(cells.attribute(10, 1), 0x5B);
}

TEST(SetupFormCells, CardNamesComeFromTheList) {
  std::vector<uint8_t> page(kSetupFormImage.begin(), kSetupFormImage.end());
  FormCells cells(page);
  // The names are read from the list cells on the page, not from a table, so a change to the
  // image's list text also changes what the configuration box shows.
  EXPECT_EQ(cells.CardName(0), "Gravis Ultrasound");
  EXPECT_EQ(cells.CardName(1), "Sound Blaster Pro");
  EXPECT_EQ(cells.CardName(2), "Sound Blaster");
  EXPECT_EQ(cells.CardName(3), "No Sound");
  // One blank does not end a name; the 17th character does.
  cells.set_text_attribute(0x0F);
  cells.WriteAt(26, 12, "No Sound A B C D E F");
  // The text written has 20 characters. The cut after 17 keeps the blank behind D, so a name of
  // full length isn't trimmed.
  EXPECT_EQ(cells.CardName(3), "No Sound A B C D ");
}

}  // namespace
}  // namespace plovika::intro
