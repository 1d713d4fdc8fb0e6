// How a program on the PC reaches a DMA channel: the ports of its registers on its 8237
// controller (channels 0-3 on the first, 4-7 on the second) and its page register, the
// sequence that sets up a block, and a 16-bit register read back through the flip-flop.
#pragma once

#include <cstdint>

namespace plovika {

class Machine;

struct DmaPorts {
  uint16_t address, count, page;
  uint16_t single_mask, mode, clear_flip_flop, master_clear, status;
  uint8_t terminal_count;  // the channel's bit in the status register
};

// Channels 0 to 7.
DmaPorts dma_ports(int channel);

// Sets up a block on `channel` in the order programs use: masks the channel, writes `mode`
// (the channel's number on its controller is added), clears the flip-flop, writes the address
// and the count (units less one) low byte first, the page, and unmasks the channel. The
// address and count are in the channel's units: bytes on 0-3, words on 4-7.
void program_dma(Machine& m, int channel, uint8_t mode, uint8_t page, uint16_t address,
                 uint16_t count);

// A channel's current address or count, read low byte first after clearing the flip-flop.
uint16_t read_dma_word(Machine& m, uint16_t port, uint16_t clear_flip_flop);

}  // namespace plovika
