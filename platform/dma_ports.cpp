// The 8237 controllers' port map and the programming sequence over the machine's port bus.
#include "platform/dma_ports.h"

#include "platform/machine.h"

namespace plovika {

namespace {

constexpr uint16_t kPagePort[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
constexpr uint8_t kMaskBit = 4;

// The first controller's registers sit on consecutive ports from 00h, the second's on every
// other port from C0h.
constexpr uint16_t register_port(int channel, int reg) {
  // Channel 5's mode register, 0Bh, is at C0h + 16h = D6h.
  return static_cast<uint16_t>(channel < 4 ? reg : 0xC0 + 2 * reg);
}

uint8_t number_on_controller(int channel) { return static_cast<uint8_t>(channel & 3); }

}  // namespace

// A channel's address and count registers are neighbours: channel 6, number 2 on its controller,
// uses registers 4 and 5, at C8h and CAh.
DmaPorts dma_ports(int channel) {
  const int n = number_on_controller(channel);
  return {.address = register_port(channel, 2 * n),
          .count = register_port(channel, 2 * n + 1),
          .page = kPagePort[channel & 7],
          .single_mask = register_port(channel, 0x0A),
          .mode = register_port(channel, 0x0B),
          .clear_flip_flop = register_port(channel, 0x0C),
          .master_clear = register_port(channel, 0x0D),
          .status = register_port(channel, 0x08),
          .terminal_count = static_cast<uint8_t>(1 << n)};
}

void program_dma(Machine& m, int channel, uint8_t mode, uint8_t page, uint16_t address,
                 uint16_t count) {
  const DmaPorts p = dma_ports(channel);
  const uint8_t n = number_on_controller(channel);
  // Masked first, so that no unit moves while the address, count and page are half written.
  m.out8(p.single_mask, kMaskBit | n);
  // Bits 1-0 of the mode must be clear on entry, or the OR could select another channel.
  m.out8(p.mode, mode | n);
  m.out8(p.clear_flip_flop, 0);
  m.out8(p.address, static_cast<uint8_t>(address));
  m.out8(p.address, static_cast<uint8_t>(address >> 8));
  m.out8(p.count, static_cast<uint8_t>(count));
  m.out8(p.count, static_cast<uint8_t>(count >> 8));
  m.out8(p.page, page);
  // Without the mask bit the same port unmasks the channel, now that its registers are complete.
  m.out8(p.single_mask, n);
}

uint16_t read_dma_word(Machine& m, uint16_t port, uint16_t clear_flip_flop) {
  m.out8(clear_flip_flop, 0);
  // The low byte is read in its own statement because C++ does not fix the order in which the
  // operands of an OR are evaluated.
  const uint8_t low = m.in8(port);
  return static_cast<uint16_t>(low | m.in8(port) << 8);
}

}  // namespace plovika
