// Where everything of the set-up form stands on the 80 x 50 text screen. The form's logic
// writes at these places, and the art tool refuses a form image whose elements moved.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace plovika::intro {

inline constexpr int kFormColumns = 80;
inline constexpr int kFormRows = 50;
inline constexpr int kFormBytes = kFormColumns * kFormRows * 2;  // 8,000: character, attribute

// Fields in the order the cursor keys walk them, numbered from 1 as the form counts them.
enum SetupField : uint8_t {
  kFieldCard = 1,
  kFieldIrq = 2,
  kFieldDma = 3,
  kFieldPort = 4,
  kFieldRate = 5,
  kFieldOk = 6,
  kFieldCancel = 7,
};
inline constexpr int kFieldCount = 7;

// A rectangle of cells.
struct CellArea {
  uint8_t row, col, width, height;
};

// The four pick lists: where the first entry's row starts, how many entries, their width.
struct PickList {
  uint8_t first_row, col, width, count;
};
inline constexpr uint8_t kListTopRow = 23;
inline constexpr std::array<PickList, 4> kPickLists = {{
    {kListTopRow, 7, 23, 4},  // card
    {kListTopRow, 36, 3, 4},  // IRQ
    {kListTopRow, 48, 3, 6},  // DMA channel
    {kListTopRow, 61, 6, 8},  // I/O port
}};
inline constexpr std::array<uint8_t, 4> kIrqOptions = {2, 3, 5, 7};
inline constexpr std::array<uint8_t, 6> kDmaOptions = {0, 1, 3, 5, 6, 7};
inline constexpr uint16_t kFirstPortOption = 0x210;
inline constexpr uint16_t kPortOptionStep = 0x10;

// What each field's highlight covers: the label for fields 1 to 5, the whole button for OK
// and CANCEL. Indexed by field - 1.
inline constexpr std::array<CellArea, kFieldCount> kFieldHighlight = {{
    {19, 14, 10, 1},  // "Sound Card"
    {19, 36, 3, 1},   // "IRQ"
    {19, 48, 3, 1},   // "DMA"
    {19, 60, 8, 1},   // "I/O Port"
    {34, 52, 21, 1},  // the rate title
    {43, 49, 6, 4},   // OK
    {43, 58, 17, 4},  // CANCEL
}};
inline constexpr std::array<char, kFieldCount> kHotKeys = {'S', 'I', 'D', 'P', 'R', 'O', 'C'};

// The card names start at this column of the card list's rows and run at most 17 cells.
inline constexpr uint8_t kCardNameCol = 12;
inline constexpr uint8_t kCardNameMax = 17;

// The current configuration box: one row per value, all values from one column.
inline constexpr uint8_t kConfigCardRow = 37;
inline constexpr uint8_t kConfigIrqRow = 38;
inline constexpr uint8_t kConfigDmaRow = 39;
inline constexpr uint8_t kConfigPortRow = 40;
inline constexpr uint8_t kConfigRateRow = 41;
inline constexpr uint8_t kConfigValueCol = 23;
inline constexpr uint8_t kConfigRateEndCol = 27;  // the rate stands right-aligned up to here

// The typed-in rate: five cells behind the rate title.
inline constexpr uint8_t kRateEntryRow = 39;
inline constexpr uint8_t kRateEntryCol = 59;
inline constexpr uint8_t kRateEntryWidth = 5;

inline constexpr uint8_t kSmallDot = 0xF9;
inline constexpr uint8_t kLeftHalfBlock = 0xDD;
inline constexpr uint8_t kRightHalfBlock = 0xDE;

// The three characters the form redraws for its frame corners: eight rows each, top first.
struct UserChar {
  uint8_t code;
  std::array<uint8_t, 8> rows;
};
inline constexpr std::array<UserChar, 3> kFormChars = {{
    {0xAB, {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80}},
    {0xAC, {0xFF, 0xFC, 0xF0, 0xC0, 0x00, 0x00, 0x00, 0x00}},
    {0xAD, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
}};

inline constexpr std::array<std::string_view, 4> kCardEntries = {
    "0 : Gravis Ultrasound", "1 : Sound Blaster Pro", "2 : Sound Blaster", "3 : No Sound"};

}  // namespace plovika::intro
