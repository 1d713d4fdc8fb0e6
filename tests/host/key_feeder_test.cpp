// Scripted keys reach the emulated keyboard at their virtual moments, one byte at a time, so
// the BIOS handler sees prefixes and modifiers as a real keyboard would send them.
#include <gtest/gtest.h>

#include <memory>

#include "host/key_feeder.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace plovika::host {
namespace {

std::vector<KeyAction> script(const char* text) {
  std::string error;
  auto actions = parse_key_script(text, error);
  EXPECT_TRUE(actions) << error;
  return actions.value_or(std::vector<KeyAction>{});
}

TEST(KeyFeeder, BytesArriveAtTheirMomentsAMillisecondApart) {
  Machine m;
  KeyFeeder feeder(m);
  feeder.play(script("0.010:up"));
  const uint8_t before = m.bus().in8(Keyboard::kDataPort);  // whatever power-on left there
  struct Probe {
    Time at;
    uint8_t port60;
  } probes[] = {
      {10 * kMillisecond - kMicrosecond, before},
      {10 * kMillisecond + 500 * kMicrosecond, 0xE0},
      {11 * kMillisecond + 500 * kMicrosecond, 0x48},
      {60 * kMillisecond + 500 * kMicrosecond, 0xE0},
      {61 * kMillisecond + 500 * kMicrosecond, 0xC8},
  };
  for (const Probe& p : probes) {
    m.advance(p.at - m.now());
    EXPECT_EQ(m.bus().in8(Keyboard::kDataPort), p.port60) << p.at;
  }
  EXPECT_EQ(feeder.pending(), 0u);
}

TEST(KeyFeeder, TheBiosSeesExtendedKeysAndShiftTab) {
  Machine m;
  KeyFeeder feeder(m);
  feeder.play(script("0.1:up 0.2:shift+tab 0.3:a"));
  m.advance(kSecond);
  auto up = m.keyboard().bios_pop();
  auto back_tab = m.keyboard().bios_pop();
  auto a = m.keyboard().bios_pop();
  ASSERT_TRUE(up && back_tab && a);
  EXPECT_EQ(*up >> 8, 0x48);
  EXPECT_TRUE((*up & 0xFF) == 0x00 || (*up & 0xFF) == 0xE0) << std::hex << *up;
  EXPECT_EQ(*back_tab, 0x0F00);  // Shift+Tab: no character, scan code 0Fh
  EXPECT_EQ(*a, 0x1E61);         // Shift was let go again
  EXPECT_FALSE(m.keyboard().bios_pop());
}

TEST(KeyFeeder, LaterKeysQueueBehindEarlierBytes) {
  Machine m;
  KeyFeeder feeder(m);
  m.advance(5 * kMillisecond);
  feeder.send(0, {0x01});  // already past: sent now
  feeder.send(0, {0x81});  // and this one a gap later
  m.advance(kMicrosecond);
  EXPECT_EQ(m.bus().in8(Keyboard::kDataPort), 0x01);
  m.advance(kMillisecond);
  EXPECT_EQ(m.bus().in8(Keyboard::kDataPort), 0x81);
}

// A host that goes away with keys still queued (its window failed after the script was
// queued) takes its event with it: the machine runs on and the keys never come.
TEST(KeyFeeder, FeederDestroyedWithKeysQueuedSendsNothing) {
  Machine m;
  const uint8_t before = m.bus().in8(Keyboard::kDataPort);
  auto feeder = std::make_unique<KeyFeeder>(m);
  feeder->play(script("0.010:esc"));
  feeder.reset();
  m.advance(100 * kMillisecond);
  EXPECT_EQ(m.bus().in8(Keyboard::kDataPort), before);
}

}  // namespace
}  // namespace plovika::host
