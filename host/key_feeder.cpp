/*
 * Keeps scan-code bytes in a queue in time order, with one scheduler event armed for the front
 * byte; each firing takes that byte off, arms the event for the next and delivers it.
 */
#include "host/key_feeder.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "platform/machine.h"

namespace plovika::host {

KeyFeeder::KeyFeeder(Machine& m) : m_(m), event_([this] { fire(); }) {}

void KeyFeeder::send(Time at, const std::vector<uint8_t>& bytes) {
  Time t = std::max(at, m_.now());
  // With the last queued byte at 11 ms, a stroke asked for at 10 ms starts at 12 ms.
  if (!queue_.empty()) t = std::max(t, queue_.back().at + kByteGap);
  for (uint8_t b : bytes) {
    queue_.push_back({t, b});
    t += kByteGap;
  }
  arm_next();
}

void KeyFeeder::play(const std::vector<KeyAction>& actions) {
  for (const KeyAction& a : actions) send(a.at, scan_bytes(*a.key, a.press));
}

void KeyFeeder::fire() {
  Pending p = queue_.front();
  queue_.pop_front();
  arm_next();
  m_.keyboard().send_scan_code(p.byte);
}

void KeyFeeder::arm_next() {
  if (queue_.empty()) {
    m_.scheduler().cancel(event_);
  } else {
    m_.scheduler().arm(event_, queue_.front().at);
  }
}

}  // namespace plovika::host
