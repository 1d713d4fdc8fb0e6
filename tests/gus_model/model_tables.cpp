// The gus player's tables for the model.
#include "tests/gus_model/model_tables.h"

#include "sound/tables.h"

namespace plovika::gus_model {

// One half wave: the peak of 255 is at index 16, and index 32 - i holds the same value as index i.
const std::array<uint8_t, 32> GusVibratoTable = {
    0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212, 225, 236, 244, 250, 254,
    255, 254, 250, 244, 236, 225, 212, 197, 180, 162, 142, 120, 98,  74,  50,  25};

// One entry for each volume 0..64; the sample loader caps volumes at 64, the last index.
const std::array<uint16_t, 65> GusVolumeTable = {
    0x5000, 0x8FF0, 0x9FF0, 0xA800, 0xAFF0, 0xB400, 0xB800, 0xBC00,  //
    0xBFF0, 0xC200, 0xC400, 0xC600, 0xC800, 0xCA00, 0xCC00, 0xCE00,  //
    0xCFF0, 0xD100, 0xD200, 0xD300, 0xD400, 0xD500, 0xD600, 0xD700,  //
    0xD800, 0xD900, 0xDA00, 0xDB00, 0xDC00, 0xDD00, 0xDE00, 0xDF00,  //
    0xDFF0, 0xE080, 0xE100, 0xE180, 0xE200, 0xE280, 0xE300, 0xE380,  //
    0xE400, 0xE480, 0xE500, 0xE580, 0xE600, 0xE680, 0xE700, 0xE780,  //
    0xE800, 0xE880, 0xE900, 0xE980, 0xEA00, 0xEA80, 0xEB00, 0xEB80,  //
    0xEC00, 0xEC80, 0xED00, 0xED80, 0xEE00, 0xEE80, 0xEF00, 0xEF80,  //
    0xF800};

const std::array<uint8_t, 14> kPanTable = {3, 12, 12, 3, 3, 12, 12, 3, 3, 12, 5, 10, 7, 8};

uint16_t row_period(uint16_t finetune_row, int i) { return PeriodTable.at(finetune_row + i); }

// Periods fall as notes rise, so a p below the middle entry moves lo up. hi comes down to m and
// searches on only while p >= PeriodTable[m - 1]; this keeps lo short of hi - 1 once it has moved,
// so the loop ends.
int FindNearestNote(uint16_t p) {
  int lo = 0;
  int hi = 48;
  for (;;) {
    int m = (lo + hi) / 2;
    if (m == 0 || m == 47) return m;
    if (p < PeriodTable[m]) {
      lo = m;
      continue;
    }
    hi = m;
    if (p >= PeriodTable[m - 1]) continue;
    // Between two notes: the nearer one, a tie going to the shorter period.
    return PeriodTable[m - 1] - p >= p - PeriodTable[m] ? m : m - 1;
  }
}

FrequencyTable build_gus_frequency_table() {
  FrequencyTable table{};
  for (uint32_t p = 54; p <= kMaxPeriod; ++p) {
    // The division drops its fraction before the multiplication by 100, so the order matters.
    // Period 428 gives 8363, then 836300; that is 194 times 4300 with 2100 left, under half, so
    // the entry is 194.
    uint32_t scaled = 3579364 / p * 100;
    table[p] = static_cast<uint16_t>(scaled / 4300 + (scaled % 4300 >= 2150 ? 1 : 0));
  }
  return table;
}

}  // namespace plovika::gus_model
