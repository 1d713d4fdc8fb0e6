// The two 8237 DMA controllers (channels 0-3 bytes, 4-7 words) with their page registers.
// Devices pull transfer units from a channel; at terminal count the status bit is set and an
// auto-initialising channel reloads, otherwise it masks itself.
#pragma once

#include <cstdint>

namespace plovika {

class Machine;

class Dma {
 public:
  explicit Dma(Machine& m);
  ~Dma();

 private:
  Machine& m_;
};

}  // namespace plovika
