/*
 * Claims write a one-byte device number into a table of all ports, and accesses follow that number
 * to the device's handler. Both map and take_over end in claim, but only map first checks that the
 * ports are free. Word reads, and word writes to a device without out16, go through the byte
 * calls.
 */
#include "platform/port_bus.h"

#include <cstdio>
#include <stdexcept>

namespace plovika {

namespace {

uint8_t read_nothing(void*, uint16_t) { return 0xFF; }
void write_nowhere(void*, uint16_t, uint8_t) {}

}  // namespace

const PortHandler PortBus::kNobody = {nullptr, &read_nothing, &write_nowhere, nullptr, nullptr};

void PortBus::map(std::string_view name, uint16_t first, uint16_t last, PortHandler h) {
  // Wider than a port number: with last at FFFFh, a 16-bit counter would wrap to 0 and never end.
  for (uint32_t p = first; p <= last; ++p) {
    if (!slot_[p]) continue;
    char port[8];
    std::snprintf(port, sizeof port, "%Xh", static_cast<unsigned>(p));
    throw std::invalid_argument("port bus: \"" + std::string(name) + "\" cannot have port " + port +
                                ": \"" + std::string(owner(static_cast<uint16_t>(p))) +
                                "\" has it");
  }
  claim(name, first, last, h);
}

void PortBus::take_over(std::string_view name, uint16_t first, uint16_t last, PortHandler h) {
  claim(name, first, last, h);
}

void PortBus::claim(std::string_view name, uint16_t first, uint16_t last, PortHandler h) {
  // Slot value 0 means nobody, which leaves 1 to 255; each take_over uses up a number too.
  if (devices_.size() >= 255) throw std::length_error("port bus: too many devices");
  if (!h.in) h.in = &read_nothing;
  if (!h.out) h.out = &write_nowhere;
  devices_.push_back({std::string(name), h});
  // The vector may have moved its devices.
  for (size_t i = 0; i < devices_.size(); ++i) handlers_[i + 1] = &devices_[i].handler;
  auto id = static_cast<uint8_t>(devices_.size());
  for (uint32_t p = first; p <= last; ++p) slot_[p] = id;
}

std::string_view PortBus::owner(uint16_t port) const {
  uint8_t s = slot_[port];
  return s ? std::string_view(devices_[s - 1].name) : std::string_view();
}

uint16_t PortBus::in16(uint16_t port) const {
  // Separate statements fix the order, since a read can change the device's state.
  uint8_t lo = in8(port);
  uint8_t hi = in8(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(lo | hi << 8);
}

void PortBus::out16(uint16_t port, uint16_t value) const {
  const PortHandler* h = find(port);
  // The first port's device alone decides, even if port + 1 belongs to another.
  if (h->out16) {
    h->out16(h->ctx, port, value);
    if (watch_) tell_watcher({port, value, true, true});
    return;
  }
  out8(port, static_cast<uint8_t>(value));
  out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

Time PortBus::stable_until(uint16_t port, Time fallback) const {
  const PortHandler* h = find(port);
  return h->stable_until ? h->stable_until(h->ctx, port) : fallback;
}

}  // namespace plovika
