/*
 * Converts between note numbers, note names and periods, all through the number less one, which
 * counts semitones up from C-1.
 */
#include "tools/songc/notes.h"

#include <array>

#include "sound/tables.h"

namespace plovika::songc {
namespace {

constexpr std::array<std::string_view, 12> kNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                     "F#", "G-", "G#", "A-", "A#", "B-"};

}  // namespace

int period_of_note(int note) { return PeriodTable.at(note - 1); }

std::optional<int> parse_note(std::string_view text) {
  if (text.size() != 3 || text[2] < '1' || text[2] > '3') return std::nullopt;
  for (int i = 0; i < 12; ++i) {
    // F#3 matches kNames[6] and becomes 2 * 12 + 6 + 1 = 31; note_name splits 31 back through 30 /
    // 12 and 30 % 12.
    if (text.substr(0, 2) == kNames[i]) return (text[2] - '1') * 12 + i + 1;
  }
  return std::nullopt;
}

std::string note_name(int note) {
  return std::string(kNames[(note - 1) % 12]) + static_cast<char>('1' + (note - 1) / 12);
}

}  // namespace plovika::songc
