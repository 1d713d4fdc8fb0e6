// A machine with the emulated gus card at 240h and the player's card access over
// it, a source buffer the DMA controllers can reach, and a record of every port access.
//
//   CardRig rig(5);                              // DMA channel 5 (0: programmed I/O)
//   uint32_t source = rig.put(ramp(1000));
//   uint32_t next = rig.card.GusUpload(source, 500, 0);
//   rig.card_memory(0, 1002);                    // what landed
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dma_ports.h"
#include "platform/dos.h"
#include "platform/gus.h"
#include "platform/machine.h"
#include "sound/gus/gus_card.h"
#include "tests/gus_model/port_decoder.h"

namespace plovika::gustest {

inline constexpr uint16_t kPort = 0x240;

inline MachineConfig with_card(MachineConfig c, uint16_t dma) {
  c.gus = true;
  c.gus_port = kPort;
  c.gus_dma = static_cast<uint8_t>(dma);
  return c;
}

// Bytes 1, 2, 3, ... wrapping at 256 but never 0, so every byte of a block is told from
// untouched card memory.
inline std::vector<uint8_t> ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(1 + i % 255);
  return v;
}

struct CardRig {
  explicit CardRig(uint16_t dma, MachineConfig config = {})
      : m(with_card(std::move(config), dma)), card(m) {
    card.configure(kPort, dma);
    m.bus().watch([this](const PortAccess& a) { log.push_back(a); });
  }

  // Copies `bytes` to the start of a 64 KB page of a reserved block; gives its physical address.
  uint32_t put(const std::vector<uint8_t>& bytes) {
    if (buffer_ == 0) {
      uint32_t start = linear(m.dos().reserve(0x2000).segment, 0);
      buffer_ = (start + 0xFFFF) & ~0xFFFFu;
    }
    for (uint32_t i = 0; i < bytes.size(); ++i) m.memory().write8(buffer_ + i, bytes[i]);
    return buffer_;
  }

  std::vector<uint8_t> card_memory(uint32_t at, uint32_t n) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = m.gus()->peek(at + i);
    return v;
  }

  // The writes to the card's port at `offset` from the base, in order.
  std::vector<uint8_t> writes_at(uint16_t offset) const {
    std::vector<uint8_t> v;
    for (const PortAccess& a : log) {
      if (a.write && a.port == kPort + offset) v.push_back(static_cast<uint8_t>(a.value));
    }
    return v;
  }

  // The register writes and reads among the recorded accesses.
  gus_model::VoiceOps ops() const {
    gus_model::GusPortDecoder d(kPort);
    for (const PortAccess& a : log) d.feed(a);
    return d.take();
  }
  // The values written to (or read from) register `reg`, in order.
  std::vector<uint16_t> register_values(uint16_t reg) const {
    std::vector<uint16_t> v;
    for (const gus_model::VoiceOp& op : ops()) {
      if (op.reg == reg) v.push_back(op.value);
    }
    return v;
  }

  // The counts programmed into DMA channel `channel`'s count register, in order.
  std::vector<uint16_t> dma_counts(uint16_t channel) const {
    const uint16_t port = dma_ports(channel).count;
    std::vector<uint16_t> bytes, counts;
    for (const PortAccess& a : log) {
      if (a.write && a.port == port) bytes.push_back(a.value);
    }
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      counts.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return counts;
  }

  Machine m;
  GusCard card;
  std::vector<PortAccess> log;

 private:
  uint32_t buffer_ = 0;
};

}  // namespace plovika::gustest
