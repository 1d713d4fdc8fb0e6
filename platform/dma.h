// The two 8237 DMA controllers (channels 0-3 bytes, 4-7 words) with their page registers.
// Devices pull transfer units from a channel; at terminal count the status bit is set and an
// auto-initialising channel reloads, otherwise it masks itself.
#pragma once

#include <cstdint>
#include <optional>

namespace plovika {

class Machine;

class Dma {
 public:
  explicit Dma(Machine& m);
  ~Dma();

  struct Unit {
    uint16_t value;       // the byte (channels 0-3) or word (4-7) moved
    bool terminal_count;  // this unit was the block's last
  };
  // A device's request on `channel` for one unit from memory (a read transfer, as for
  // playback). None while the channel is masked.
  std::optional<Unit> read_unit(int channel);
  // A device's request to put one unit into memory (a write transfer). False while masked.
  bool write_unit(int channel, uint16_t value);

 private:
  Machine& m_;
};

}  // namespace plovika
