// The nearest-note search, the frequency table and the vibrato wave of the gus player.
#include "sound/gus/gus_pitch.h"

#include "sound/tables.h"

namespace plovika {

namespace {
constexpr uint16_t kShortestTabledPeriod = 54;
constexpr uint32_t kAmigaClock = 3579364;
constexpr uint32_t kDivisor = 4300;  // 100 / 4,300 scales Hz to the 14-voice register value
}  // namespace

const std::array<uint8_t, 32> GusVibratoTable = {
    0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212, 225, 236, 244, 250, 254,
    255, 254, 250, 244, 236, 225, 212, 197, 180, 162, 142, 120, 98,  74,  50,  25,
};

void GusFrequencyTable::build(int voices) {
  clear();
  const uint32_t divisor = kDivisor * kGusActiveVoices;
  for (uint32_t p = kShortestTabledPeriod; p < kGusPeriods; ++p) {
    uint32_t scaled = kAmigaClock / p * 100 * static_cast<uint32_t>(voices);
    uint32_t v = scaled / divisor;
    if (scaled % divisor >= divisor / 2) ++v;
    value[p] = static_cast<uint16_t>(v);
  }
}

int FindNearestNote(uint16_t p) {
  const uint16_t* r = PeriodTable.data();  // finetune row 0, 856 down to 56
  int lo = 0;
  int hi = kNotes;
  for (;;) {
    int m = (lo + hi) / 2;
    if (m == 0 || m == kNotes - 1) return m;
    if (p < r[m]) {
      lo = m;
      continue;
    }
    hi = m;
    if (p >= r[m - 1]) continue;
    // r[m] <= p < r[m - 1]
    return r[m - 1] - p >= p - r[m] ? m : m - 1;
  }
}

}  // namespace plovika
