// The sound card the intro plays through, as the autodetection or the set-up screen found it.
#pragma once

#include <cstdint>

namespace plovika::intro {

// Card types; every sound operation does nothing for kNoSound.
enum SoundCard : uint8_t {
  kGravisUltrasound = 0,
  kSoundBlasterPro = 1,  // Pro or 16: stereo output
  kSoundBlaster = 2,     // mono output
  kNoSound = 3,
};

// All zero at program start; a field the chosen source does not give keeps its value.
struct SoundConfig {
  uint8_t card = 0;
  uint8_t irq = 0;
  uint8_t dma = 0;
  uint16_t port = 0;
  uint16_t rate = 0;
};

}  // namespace plovika::intro
