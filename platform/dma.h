// The two 8237 DMA controllers (channels 0-3 move bytes, 4-7 words) with their page registers.
// Devices pull transfer units from a channel; at terminal count the status bit is set and an
// auto-initialising channel reloads, otherwise it masks itself.
//
// Primary controller at 00h-0Fh, secondary at C0h-DFh (register = (port - C0h) / 2), page
// registers at 80h-8Fh. Power-on leaves every channel masked.
//
// A device that moves data lazily ("render up to now") registers a catch-up for its channel:
// the controller calls it before the program reads or changes anything that the device's
// transfers would have changed or depend on, so that the current address a program reads is
// where the device has really got to by now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace plovika {

class Machine;

class Dma {
 public:
  // Its name on the port bus.
  static constexpr char kName[] = "DMA";
  explicit Dma(Machine& m);
  ~Dma();

  struct Unit {
    uint16_t value;       // the byte (channels 0-3) or word (4-7) moved
    bool terminal_count;  // this unit was the block's last
  };
  // A device's request on `channel` for one unit from memory (a read transfer, as for
  // playback). None while the channel is masked.
  std::optional<Unit> read_unit(int channel);
  // A device's requests for up to `max` units at once, exactly as that many read_unit calls
  // would move them: it stops after the unit that reaches terminal count (status set, the
  // channel reloaded or masked) and moves nothing while the channel cannot transfer. Bytes go
  // to `dst` (channels 0-3) or little-endian words of two bytes each (4-7; `dst` holds
  // 2 * max bytes). Returns the units moved.
  size_t read_block(int channel, uint8_t* dst, size_t max);
  // A device's request to put one unit into memory (a write transfer). False while masked.
  bool write_unit(int channel, uint16_t value);

  // Called before a program's access to the channel's controller or page register; the device
  // brings its transfers up to now in it. One per channel; an empty function removes it.
  void set_catch_up(int channel, std::function<void()> catch_up);

  // What the program would read back (after the device has caught up).
  uint16_t current_address(int channel) const { return chan(channel).address; }
  uint16_t current_count(int channel) const { return chan(channel).count; }
  bool masked(int channel) const;
  // The physical address of the channel's next unit.
  uint32_t physical_address(int channel) const;

 private:
  struct Channel {
    uint16_t base_address = 0, base_count = 0;
    uint16_t address = 0, count = 0;
    uint8_t mode = 0;
    std::function<void()> catch_up;
  };
  struct Controller {
    Channel channel[4];
    uint8_t mask = 0x0F;
    uint8_t status = 0;      // bits 3-0 terminal count reached, 7-4 requests
    uint8_t command = 0;     // bit 2 disables the controller
    bool flip_flop = false;  // the next address or count byte is the high one
  };

  const Channel& chan(int channel) const { return ctl_[channel >> 2].channel[channel & 3]; }
  Channel& chan(int channel) { return ctl_[channel >> 2].channel[channel & 3]; }
  // Checks the channel can move a unit; on success the unit's physical address.
  std::optional<uint32_t> begin_unit(int channel) const;
  // Steps the address and count after `units` units (at most the count to terminal count);
  // true at terminal count.
  bool end_units(int channel, uint32_t units);
  // Copies `units` units from the channel's next physical address on, all in its page.
  void copy_units(int channel, uint32_t at, uint8_t* dst, uint32_t units) const;
  void catch_up(int controller);
  uint8_t read(int controller, int reg);
  void write(int controller, int reg, uint8_t value);
  uint8_t& page_of(int channel) { return page_[kPagePort[channel] - 0x80]; }

  static constexpr uint8_t kPagePort[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

  Machine& m_;
  Controller ctl_[2];
  uint8_t page_[16] = {};  // ports 80h-8Fh; the ones no channel uses are plain latches
  bool catching_up_ = false;
};

}  // namespace plovika
