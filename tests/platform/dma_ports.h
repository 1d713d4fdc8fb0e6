// How a program reaches a DMA channel's registers: the ports of each channel, the programming
// sequence, and reading a 16-bit register back through the flip-flop.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace plovika::dmatest {

// Port numbers of a channel's registers on its controller.
struct Ports {
  uint16_t address, count, page, mask, mode, flip_flop, status;
};

inline Ports ports_of(int channel) {
  static constexpr uint16_t kPage[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
  int n = channel & 3;
  if (channel < 4) {
    return {static_cast<uint16_t>(2 * n), static_cast<uint16_t>(2 * n + 1), kPage[channel],
            0x0A, 0x0B, 0x0C, 0x08};
  }
  return {static_cast<uint16_t>(0xC0 + 4 * n), static_cast<uint16_t>(0xC2 + 4 * n),
          kPage[channel], 0xD4, 0xD6, 0xD8, 0xD0};
}

// The sequence a program uses: mask, mode, flip-flop, address, count, page, unmask.
inline void program(Machine& m, int channel, uint8_t mode, uint8_t page, uint16_t address,
             uint16_t count) {
  Ports p = ports_of(channel);
  auto n = static_cast<uint8_t>(channel & 3);
  m.out8(p.mask, 4 | n);
  m.out8(p.mode, mode | n);
  m.out8(p.flip_flop, 0);
  m.out8(p.address, static_cast<uint8_t>(address));
  m.out8(p.address, static_cast<uint8_t>(address >> 8));
  m.out8(p.count, static_cast<uint8_t>(count));
  m.out8(p.count, static_cast<uint8_t>(count >> 8));
  m.out8(p.page, page);
  m.out8(p.mask, n);
}

inline uint16_t read_word(Machine& m, uint16_t port, uint16_t flip_flop) {
  m.out8(flip_flop, 0);
  uint8_t lo = m.in8(port);
  return static_cast<uint16_t>(lo | m.in8(port) << 8);
}

}  // namespace plovika::dmatest
