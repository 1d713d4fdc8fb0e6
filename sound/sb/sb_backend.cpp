/*
 * Forwards setup and loading to the player it holds, and works out the rate a card really plays.
 */
#include "sound/sb/sb_backend.h"

namespace plovika {

void SbBackend::init(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) {
  player_.SbInit(port, dma, rate, irq, card);
}

bool SbBackend::load(std::string_view file, int32_t offset) {
  return SbLoad(player_.seq(), file, offset);
}

uint32_t SbBackend::output_rate(uint8_t card, uint16_t rate) {
  const bool stereo = card == kCardSbPro;
  // Mono at 22050: 1000000 / 22050 = 45, so the result is 1000000 / 45 = 22222.
  const uint32_t bytes_per_second = 1000000u / (256u - time_constant_for(rate, stereo));
  return stereo ? bytes_per_second / 2 : bytes_per_second;
}

}  // namespace plovika
