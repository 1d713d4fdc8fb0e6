// The gus player's own tables, written out again for the model: the nearest-note
// search, the card's frequency values per period, its vibrato wave, its volume curve and the
// voices' start pans. The period table itself is the shared one.
#pragma once

#include <array>
#include <cstdint>

namespace plovika::gus_model {

inline constexpr int kMaxPeriod = 908;
using FrequencyTable = std::array<uint16_t, kMaxPeriod + 1>;

// The note 0..47 of finetune row 0 nearest to period p, by the player's binary search.
int FindNearestNote(uint16_t p);
// The frequency register value for each period 0..908, as built at every start.
FrequencyTable build_gus_frequency_table();

extern const std::array<uint8_t, 32> GusVibratoTable;
extern const std::array<uint16_t, 65> GusVolumeTable;
extern const std::array<uint8_t, 14> kPanTable;

// The period of note i of the row that starts at `finetune_row` (48 * finetune).
uint16_t row_period(uint16_t finetune_row, int i);

}  // namespace plovika::gus_model
