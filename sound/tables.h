// Pitch in the engine is an Amiga period: a sample played at period p advances 3,579,540 / p
// sample bytes per second. These are the engine's constant tables and the lookups in them.
#pragma once

#include <array>
#include <cstdint>

namespace plovika {

inline constexpr int kFinetunes = 16;
inline constexpr int kNotes = 48;  // four octaves per finetune row
inline constexpr uint16_t kSlideMinPeriod = 113;
inline constexpr uint16_t kSlideMaxPeriod = 856;

// 16 finetune rows of 48 periods, row after row. Rows 0..7 are finetune 0..+7, rows 8..15 are
// -8..-1 eighths of a semitone.
extern const std::array<uint16_t, kFinetunes * kNotes> PeriodTable;
// Half a sine wave: the other half comes from the sign of the vibrato or tremolo phase.
extern const std::array<uint8_t, 32> VibratoTable;

inline constexpr uint32_t kStepConstantNumerator = 916362240;  // 3,579,540 Hz x 256
// floor(kStepConstantNumerator / rate): 3,579,540 Hz in 8.8 fixed point per output sample. A
// rate of 0 gives 0, so every step is 0 rather than a division fault.
uint32_t step_constant(uint32_t rate);
// The 8.8 step for a period: step constant / period, 0 for period 0. A quotient that does not
// fit 16 bits (only at absurdly low mixing rates) saturates instead of faulting.
uint16_t step_from_period(uint32_t step_constant, uint16_t period);

// The first note i of finetune row f whose period is at most q; kNotes when there is none.
int find_note(uint8_t finetune, uint16_t q);
// The period of entry `index` of finetune row f. An index past the row runs on into the next
// row, as the table is one array; past the table's last entry it stays on that entry.
uint16_t period_at(uint8_t finetune, int index);
// The period of a note code (2 * i + 1) in finetune row f; an index past the row is taken as
// the row's last note.
uint16_t note_period(uint8_t finetune, uint16_t note_code);

}  // namespace plovika
