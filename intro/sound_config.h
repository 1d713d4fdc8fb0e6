// The sound card the intro plays through, as the autodetection or the set-up screen found it.
#pragma once

#include <cstdint>

#include "platform/sound_card.h"

namespace plovika::intro {

// All zero at program start; a field the chosen source does not give keeps its value.
struct SoundConfig {
  SoundCard card = kCardGus;
  uint8_t irq = 0;
  uint8_t dma = 0;
  uint16_t port = 0;
  uint16_t rate = 0;
};

}  // namespace plovika::intro
