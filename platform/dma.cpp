/*
 * Emulates the DMA controllers at register level, with a program's port accesses on one side and
 * device requests on the other. Controller ports lead to read() and write(), which first run the
 * devices' catch-ups so that overdue transfers still see the old registers. A device request
 * passes through begin_unit, which refuses or gives an address, then the data move, then
 * end_units, which steps the channel. The address has to be taken before that step.
 */
#include "platform/dma.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace plovika {

namespace {

// Mode register fields.
constexpr uint8_t kTransferMask = 0x0C, kToMemory = 0x04, kFromMemory = 0x08;
constexpr uint8_t kAutoInit = 0x10, kDecrement = 0x20, kCascade = 0xC0;
constexpr uint8_t kDisabled = 0x04;  // command register

bool valid_channel(int channel) { return channel >= 0 && channel < 8; }

uint8_t with_bit(uint8_t reg, uint8_t bit, bool set) {
  return static_cast<uint8_t>(set ? reg | bit : reg & ~bit);
}

void set_byte(uint16_t& reg, bool high, uint8_t value) {
  reg = high ? static_cast<uint16_t>((reg & 0x00FF) | value << 8)
             : static_cast<uint16_t>((reg & 0xFF00) | value);
}

}  // namespace

Dma::Dma(Machine& m) : m_(m) {
  PortHandler primary;
  primary.ctx = this;
  primary.in = [](void* dma, uint16_t port) {
    return static_cast<Dma*>(dma)->read(0, port & 0x0F);
  };
  primary.out = [](void* dma, uint16_t port, uint8_t v) {
    static_cast<Dma*>(dma)->write(0, port & 0x0F, v);
  };
  m.bus().map(kName, 0x00, 0x0F, primary);
  PortHandler secondary;
  secondary.ctx = this;
  secondary.in = [](void* dma, uint16_t port) {
    return static_cast<Dma*>(dma)->read(1, (port - 0xC0) >> 1);
  };
  secondary.out = [](void* dma, uint16_t port, uint8_t v) {
    static_cast<Dma*>(dma)->write(1, (port - 0xC0) >> 1, v);
  };
  m.bus().map(kName, 0xC0, 0xDF, secondary);
  PortHandler pages;
  pages.ctx = this;
  pages.in = [](void* dma, uint16_t port) { return static_cast<Dma*>(dma)->page_[port - 0x80]; };
  pages.out = [](void* dma, uint16_t port, uint8_t v) {
    Dma& d = *static_cast<Dma*>(dma);
    // Transfers still due must use the old page, so the controller owning this page register
    // catches up before the store. A latch that no channel uses matches nothing and is only
    // stored.
    for (int c = 0; c < 8; ++c) {
      if (kPagePort[c] == port) d.catch_up(c >> 2);
    }
    d.page_[port - 0x80] = v;
  };
  m.bus().map(kName, 0x80, 0x8F, pages);
}

Dma::~Dma() = default;

void Dma::set_catch_up(int channel, std::function<void()> fn) {
  if (valid_channel(channel)) chan(channel).catch_up = std::move(fn);
}

bool Dma::masked(int channel) const { return (ctl_[channel >> 2].mask >> (channel & 3)) & 1; }

uint32_t Dma::physical_address(int channel) const {
  uint32_t page = page_[kPagePort[channel] - 0x80];
  uint32_t address = chan(channel).address;
  if (channel < 4) return page << 16 | address;
  // Page bit 0 is dropped because address bit 15 moves up into its place: page 03h with address
  // 8000h gives 20000h | 10000h = 30000h.
  return (page & 0xFE) << 16 | address << 1;  // words, in 128 KiB pages
}

std::optional<uint32_t> Dma::begin_unit(int channel) const {
  if (!valid_channel(channel) || masked(channel)) return std::nullopt;
  if (ctl_[channel >> 2].command & kDisabled) return std::nullopt;
  if ((chan(channel).mode & kCascade) == kCascade) return std::nullopt;
  return physical_address(channel);
}

bool Dma::end_units(int channel, uint32_t units) {
  Controller& ctl = ctl_[channel >> 2];
  Channel& c = chan(channel);
  c.address = static_cast<uint16_t>(c.mode & kDecrement ? c.address - units : c.address + units);
  // The count register holds units less one, so a count of 3 ends with the fourth unit: 4 > 3, and
  // the count wraps to FFFFh.
  bool terminal = units > c.count;  // the count runs from `count` down past 0
  c.count = static_cast<uint16_t>(c.count - units);
  if (!terminal) return false;
  ctl.status |= static_cast<uint8_t>(1 << (channel & 3));
  if (c.mode & kAutoInit) {
    c.address = c.base_address;
    c.count = c.base_count;
  } else {
    ctl.mask |= static_cast<uint8_t>(1 << (channel & 3));
  }
  return true;
}

void Dma::copy_units(int channel, uint32_t at, uint8_t* dst, uint32_t units) const {
  const uint32_t size = channel < 4 ? 1 : 2;
  const bool down = chan(channel).mode & kDecrement;
  // A descending run starts at its highest unit: four words from 1006h down have their lowest byte
  // at 1006h - 3 * 2 = 1000h.
  const uint32_t lowest = down ? at - (units - 1) * size : at;
  // Memory goes to the device only in a read transfer, and only where there is memory; on any
  // other cycle the device sees the idle bus. Pages never straddle the end of memory, so a run
  // inside one page is all memory or all idle bus.
  if ((chan(channel).mode & kTransferMask) != kFromMemory ||
      lowest + units * size > Memory::kSize) {
    std::memset(dst, 0xFF, units * size);
    return;
  }
  const uint8_t* src = m_.memory().at(lowest);
  if (!down) {
    std::memcpy(dst, src, units * size);
    return;
  }
  for (uint32_t i = 0; i < units; ++i) {
    std::memcpy(dst + i * size, src + (units - 1 - i) * size, size);
  }
}

std::optional<Dma::Unit> Dma::read_unit(int channel) {
  auto at = begin_unit(channel);
  if (!at) return std::nullopt;
  uint8_t bytes[2] = {};
  copy_units(channel, *at, bytes, 1);
  auto value = static_cast<uint16_t>(channel < 4 ? bytes[0] : bytes[0] | bytes[1] << 8);
  return Unit{value, end_units(channel, 1)};
}

size_t Dma::read_block(int channel, uint8_t* dst, size_t max) {
  const size_t size = channel < 4 ? 1 : 2;
  size_t done = 0;
  while (done < max) {
    auto at = begin_unit(channel);
    if (!at) break;
    const Channel& c = chan(channel);
    // A run ends at terminal count or where the address wraps inside its page.
    size_t to_wrap = c.mode & kDecrement ? c.address + 1u : 0x10000u - c.address;
    // With max 100, count 9 and address FFFCh going up, the first run is min(100, 10, 4) = 4
    // units; the address wraps to 0 and a second run takes the last 6.
    auto run = static_cast<uint32_t>(std::min({max - done, c.count + size_t{1}, to_wrap}));
    copy_units(channel, *at, dst + done * size, run);
    done += run;
    // An auto-initialising channel is ready again at once, so this stop is what keeps the next
    // block out of the result.
    if (end_units(channel, run)) break;
  }
  return done;
}

bool Dma::write_unit(int channel, uint16_t value) {
  auto at = begin_unit(channel);
  if (!at) return false;
  uint32_t last = *at + (channel < 4 ? 0 : 1);
  // A unit in another transfer mode or past the end of memory is dropped, yet it still steps the
  // channel and counts as taken.
  if ((chan(channel).mode & kTransferMask) == kToMemory && last < Memory::kSize) {
    if (channel < 4) {
      m_.memory().write8(*at, static_cast<uint8_t>(value));
    } else {
      m_.memory().write16(*at, value);
    }
  }
  end_units(channel, 1);
  return true;
}

void Dma::catch_up(int controller) {
  // A catch-up that itself reaches these registers would come back here; the flag, shared by both
  // controllers, ends that recursion.
  if (catching_up_) return;
  catching_up_ = true;
  for (Channel& c : ctl_[controller].channel) {
    if (c.catch_up) c.catch_up();
  }
  catching_up_ = false;
}

uint8_t Dma::read(int controller, int reg) {
  catch_up(controller);
  Controller& ctl = ctl_[controller];
  if (reg < 8) {
    Channel& c = ctl.channel[reg >> 1];
    uint16_t v = reg & 1 ? c.count : c.address;
    // One flip-flop serves all four channels, for reads and writes alike, so a count of 1234h
    // reads as 34h, then 12h, only if it starts clear.
    bool high = ctl.flip_flop;
    ctl.flip_flop = !ctl.flip_flop;
    return static_cast<uint8_t>(high ? v >> 8 : v);
  }
  if (reg == 0x08) {
    uint8_t status = ctl.status;
    ctl.status &= 0xF0;
    return status;
  }
  if (reg == 0x0D) return 0;  // the temporary register of memory-to-memory transfers
  return 0xFF;                // the rest are write-only
}

void Dma::write(int controller, int reg, uint8_t value) {
  catch_up(controller);
  Controller& ctl = ctl_[controller];
  auto bit = static_cast<uint8_t>(1 << (value & 3));
  if (reg < 8) {
    Channel& c = ctl.channel[reg >> 1];
    // Base and current are written together, so auto-initialise later reloads what was programmed
    // here.
    set_byte(reg & 1 ? c.base_count : c.base_address, ctl.flip_flop, value);
    set_byte(reg & 1 ? c.count : c.address, ctl.flip_flop, value);
    ctl.flip_flop = !ctl.flip_flop;
    return;
  }
  // clang-format off
  switch (reg) {
    case 0x08: ctl.command = value; break;
    case 0x09:  // software request, shown in the status register's upper half
      ctl.status = with_bit(ctl.status, static_cast<uint8_t>(bit << 4), value & 4);
      break;
    // Bits 0-1 choose the channel and bit 2 the state: 06h masks channel 2 of this controller, 02h
    // unmasks it.
    case 0x0A: ctl.mask = with_bit(ctl.mask, bit, value & 4); break;
    case 0x0B: ctl.channel[value & 3].mode = value & 0xFC; break;
    case 0x0C: ctl.flip_flop = false; break;
    case 0x0D:  // master clear
      // Addresses, counts and modes survive; all four channels are left masked, so each needs
      // unmasking before it can transfer.
      ctl.command = 0;
      ctl.status = 0;
      ctl.flip_flop = false;
      ctl.mask = 0x0F;
      break;
    case 0x0E: ctl.mask = 0; break;
    case 0x0F: ctl.mask = value & 0x0F; break;
    default: break;
  }
  // clang-format on
}

}  // namespace plovika
