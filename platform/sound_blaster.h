// The emulated Sound Blaster 2.0 and Sound Blaster Pro 2: DSP, mixer chip, 8-bit DMA output.
#pragma once

#include <cstdint>

namespace plovika {

class Machine;

class SoundBlaster {
 public:
  SoundBlaster(Machine& m, bool stereo, uint16_t port, uint8_t irq, uint8_t dma);
  ~SoundBlaster();

 private:
  Machine& m_;
};

}  // namespace plovika
