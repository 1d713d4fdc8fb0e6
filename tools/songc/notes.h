// Note names of the tracker notation: three octaves, C-1 to B-3, the part of the engine's
// period table (finetune 0) from 856 down to 113, which is the range every player of these
// modules plays and the range the engine's slides are clamped to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plovika::songc {

constexpr int kTrackerNotes = 36;

// Period of note n (1 = C-1 .. 36 = B-3) at finetune 0.
int period_of_note(int note);

// "C-2", "F#3" -> 1..36; nothing for any other text.
std::optional<int> parse_note(std::string_view text);

// 1..36 -> "C-1".."B-3".
std::string note_name(int note);

}  // namespace plovika::songc
