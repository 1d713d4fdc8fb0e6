#include "platform/sound_blaster.h"

#include "platform/machine.h"

namespace plovika {

SoundBlaster::SoundBlaster(Machine& m, bool stereo, uint16_t port, uint8_t irq, uint8_t dma)
    : m_(m) {
  (void)m_;
  (void)stereo;
  (void)port;
  (void)irq;
  (void)dma;
}
SoundBlaster::~SoundBlaster() = default;

}  // namespace plovika
