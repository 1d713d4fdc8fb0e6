// The ISA port space: devices claim port ranges; nobody's ports read FFh.
//
// The bus knows nothing of time or interrupts, so it can be tested alone. Word accesses are
// split into two byte accesses (port, then port + 1) unless the device takes whole words.
// Two devices on one port would fight over it on a real bus, so a second claim is refused.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/time.h"

namespace plovika {

// A device's answers to the bus: plain functions given the device as `ctx`, since each access
// is one call through them and a polling loop makes hundreds of thousands of accesses a run.
struct PortHandler {
  void* ctx = nullptr;
  // Either may be left out: the port then reads FFh, or takes writes without effect.
  uint8_t (*in)(void* ctx, uint16_t port) = nullptr;
  void (*out)(void* ctx, uint16_t port, uint8_t value) = nullptr;
  // Optional: a device that latches whole words (a 16-bit OUT) handles them itself.
  void (*out16)(void* ctx, uint16_t port, uint16_t value) = nullptr;
  // Optional: the moment until which reads of `port` will return what they return now, unless
  // an event fires or a port is written first. Lets a polling loop skip idle time exactly.
  Time (*stable_until)(void* ctx, uint16_t port) = nullptr;
};

// One access as a watcher sees it.
struct PortAccess {
  uint16_t port;
  uint16_t value;
  bool word;  // a 16-bit access taken whole by its device; otherwise one byte
  bool write;
};

class PortBus {
 public:
  PortBus() {
    slot_.fill(0);
    handlers_.fill(&kNobody);
  }
  // The handlers are found through pointers into the bus's own list of devices.
  PortBus(const PortBus&) = delete;
  PortBus& operator=(const PortBus&) = delete;
  // Claims ports first..last (inclusive) for the device `name`. Throws std::invalid_argument,
  // naming both devices, when another device has one of the ports; then nothing is claimed.
  void map(std::string_view name, uint16_t first, uint16_t last, PortHandler h);
  // Puts `h` in place of whatever serves first..last: a stand-in that replaces a device at
  // some of its ports (a test watching what a program writes there). The device keeps its
  // other ports.
  void take_over(std::string_view name, uint16_t first, uint16_t last, PortHandler h);

  // In the header: a polling loop reads a port hundreds of thousands of times a run, and a
  // call through one more frame costs about as much as the device's own work.
  uint8_t in8(uint16_t port) const {
    const PortHandler* h = find(port);
    const uint8_t value = h->in(h->ctx, port);
    if (watch_) tell_watcher({port, value, false, false});
    return value;
  }
  void out8(uint16_t port, uint8_t value) const {
    const PortHandler* h = find(port);
    h->out(h->ctx, port, value);
    if (watch_) tell_watcher({port, value, false, true});
  }
  uint16_t in16(uint16_t port) const;
  void out16(uint16_t port, uint16_t value) const;
  // Whether the device at `port` can tell how long its reads keep their answer: only such a
  // port's polling loop can be let jump.
  bool tells_stable(uint16_t port) const { return find(port)->stable_until != nullptr; }
  // kNever-free hint: the device's own stable_until, or `fallback` when it gives none.
  Time stable_until(uint16_t port, Time fallback) const;
  // Tells `w` of every access once it is made, word accesses that the bus splits as their
  // bytes, so that a test can follow a device's traffic without standing in its place.
  void watch(std::function<void(const PortAccess&)> w) { watch_ = std::move(w); }

 private:
  struct Device {
    std::string name;
    PortHandler handler;
  };
  [[gnu::noinline]] void tell_watcher(const PortAccess& a) const { watch_(a); }
  void claim(std::string_view name, uint16_t first, uint16_t last, PortHandler h);
  // The name of the device at `port`, or empty when nobody has it.
  std::string_view owner(uint16_t port) const;
  // Nobody's ports have a handler too, and every handler both `in` and `out` (those a device
  // left out filled in): an access makes its call without a test.
  static const PortHandler kNobody;
  const PortHandler* find(uint16_t port) const { return handlers_[slot_[port]]; }
  std::array<uint8_t, 65536> slot_;  // 1 + index in devices_, or 0 for nobody
  std::vector<Device> devices_;
  // Each slot's handler (kNobody for slot 0), kept beside the slots so that an access finds
  // its device in two loads.
  std::array<const PortHandler*, 256> handlers_;
  std::function<void(const PortAccess&)> watch_;
};

}  // namespace plovika
