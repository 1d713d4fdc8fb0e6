/*
 * Turns the raw bytes of a module into text for display. The order list is read first, since its
 * highest entry decides how many patterns are decoded; each row is then built cell by cell
 * straight from the file's bytes, with a bounds check per cell, so a truncated file still gives
 * complete rows.
 */
#include "app/plovika-play/pattern_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sound/tables.h"

namespace plovika::play {

namespace {

using formats::kCellBytes;
using formats::kModuleHeaderBytes;
using formats::kOrderTableOffset;
using formats::kPatternRows;
using formats::kSongLengthOffset;

constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr int kFirstOctave = 1;
// A period further than this from its nearest note (a little over half a semitone) names none.
constexpr double kMaxOffNote = 1.03;

std::string note_text(uint16_t period) {
  if (period == 0) return "---";
  int nearest = 0;
  for (int i = 1; i < kNotes; ++i) {
    // The strict comparison keeps the lower index when a period lies midway between two notes.
    if (std::abs(PeriodTable[i] - period) < std::abs(PeriodTable[nearest] - period)) nearest = i;
  }
  const double off = static_cast<double>(std::max<int>(period, PeriodTable[nearest])) /
                     std::min<int>(period, PeriodTable[nearest]);
  if (off > kMaxOffNote) return "???";
  // Twelve table entries make an octave: index 14 gives 14 % 12 = 2 and 1 + 14 / 12 = 2, so "D-2".
  return kNoteNames[nearest % 12] + std::to_string(kFirstOctave + nearest / 12);
}

std::string row_text(std::span<const uint8_t> file, size_t at, int channels) {
  std::string row;
  for (int k = 0; k < channels; ++k, at += kCellBytes) {
    if (k > 0) row += ' ';
    formats::ModuleCell cell;
    if (at + kCellBytes <= file.size()) cell = formats::decode_cell(file.data() + at);
    row += cell_text(cell);
  }
  return row;
}

}  // namespace

std::string cell_text(const formats::ModuleCell& cell) {
  char sample[3] = "--";
  if (cell.sample != 0) std::snprintf(sample, sizeof sample, "%02X", cell.sample);
  char effect[4] = "---";
  // Effect 0 counts as none only when its parameter is 0 too: parameter 0x37 prints "037".
  if (cell.effect != 0 || cell.parameter != 0) {
    std::snprintf(effect, sizeof effect, "%X%02X", cell.effect & 0x0F, cell.parameter);
  }
  return note_text(cell.period) + ' ' + sample + ' ' + effect;
}

PatternSheet pattern_sheet(std::span<const uint8_t> file, int channels) {
  PatternSheet sheet;
  // Guards the header reads below; the caller gets a sheet with no orders and no patterns.
  if (file.size() < kModuleHeaderBytes || channels <= 0) return sheet;
  // A song of length 0 still plays its first position.
  const int length = std::clamp<int>(file[kSongLengthOffset], 1, formats::kOrderEntries);
  for (int i = 0; i < length; ++i) sheet.orders.push_back(file[kOrderTableOffset + i]);
  // Patterns count from 0, so orders 0, 3, 1 give four, the unplayed pattern 2 included; each
  // order thus indexes the patterns directly.
  const int count = *std::max_element(sheet.orders.begin(), sheet.orders.end()) + 1;
  const size_t pattern = formats::pattern_bytes(channels);
  for (int p = 0; p < count; ++p) {
    std::vector<std::string> rows;
    for (int r = 0; r < kPatternRows; ++r) {
      const size_t at = kModuleHeaderBytes + p * pattern + r * kCellBytes * channels;
      rows.push_back(row_text(file, at, channels));
    }
    sheet.patterns.push_back(std::move(rows));
  }
  return sheet;
}

}  // namespace plovika::play
