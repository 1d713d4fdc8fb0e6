// The end screen: the smooth scroll through the CRTC's display start and preset row scan, and
// the end screen left on page 0 with the cursor below it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects_fixture.h"
#include "intro/end_screen.h"
#include "intro/tail_stream.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika::intro {
namespace {

using testing::FakeTail;
using testing::TailDirectory;

// Stands in for the CRTC's ports: answers the display start with `base` and turns each
// preset row scan write into the scan line position it shows, with the retrace it follows.
class CrtcRecorder {
 public:
  struct Shown {
    uint16_t start;
    uint8_t lines;
    uint64_t retrace;
  };
  CrtcRecorder(Machine& m, uint16_t base) : m_(m), regs_{} {
    regs_[0x0C] = static_cast<uint8_t>(base >> 8);
    regs_[0x0D] = static_cast<uint8_t>(base);
    PortHandler h;
    h.ctx = this;
    h.in = [](void* r, uint16_t port) {
      const CrtcRecorder& c = *static_cast<CrtcRecorder*>(r);
      return port == 0x3D5 ? c.regs_[c.index_] : c.index_;
    };
    h.out = [](void* r, uint16_t port, uint8_t v) {
      CrtcRecorder& c = *static_cast<CrtcRecorder*>(r);
      port == 0x3D4 ? void(c.index_ = v & 0x1F) : c.write(v);
    };
    m.bus().take_over("CRTC recorder", 0x3D4, 0x3D5, h);
  }
  std::vector<Shown> shown;
  std::vector<uint8_t> order;  // registers in the order written

 private:
  void write(uint8_t v) {
    regs_[index_] = v;
    order.push_back(index_);
    if (index_ == 0x08) {
      shown.push_back(
          {static_cast<uint16_t>(regs_[0x0C] << 8 | regs_[0x0D]), v, m_.vga().retrace_count()});
    }
  }
  Machine& m_;
  uint8_t regs_[32];
  uint8_t index_ = 0;
};

TEST(SmoothScroll, FastAtFirstThenLineByLineToTheTarget) {
  struct Case {
    uint16_t target;
    uint16_t base;
    uint16_t height;         // BIOS character height; 0 is taken as 16
    uint16_t columns;        // BIOS text columns
    std::vector<int> first;  // first positions in scan lines
    size_t frames;
  } cases[] = {
      {400, 0, 16, 80, {0, 13, 26, 38, 50, 61, 72, 83, 93, 103, 113, 122, 131, 140}, 100},
      {400, 0x0100, 16, 80, {0, 13, 26, 38}, 100},
      {400, 0, 8, 40, {0, 13, 26, 38}, 100},
      {400, 0, 0, 80, {0, 13, 26, 38}, 100},
      {0, 0, 16, 80, {0}, 1},
      {1, 0, 16, 80, {0, 1}, 2},
      {65535, 0, 16, 1, {0, 2048, 4032}, 259},  // the position must not wrap past 65,535
  };
  for (const Case& c : cases) {
    auto m = std::make_unique<Machine>();
    m->set_deadline(m->now() + 60 * kSecond);
    m->memory().write16(0x485, c.height);
    m->memory().write16(0x44A, c.columns);
    CrtcRecorder crtc(*m, c.base);
    uint64_t before = m->vga().retrace_count();
    SmoothScroll(*m, c.target);
    std::string what = "target " + std::to_string(c.target) + ", height " +
                       std::to_string(c.height);
    ASSERT_EQ(crtc.shown.size(), c.frames) << what;
    uint16_t height = c.height ? c.height : 16;
    std::vector<int> positions;
    for (size_t i = 0; i < crtc.shown.size(); ++i) {
      const auto& s = crtc.shown[i];
      ASSERT_EQ((s.start - c.base) % c.columns, 0) << what;
      ASSERT_LT(s.lines, height) << what;
      ASSERT_EQ(s.retrace, before + i + 1) << what << ": one frame per position";
      positions.push_back((s.start - c.base) / c.columns * height + s.lines);
    }
    EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), positions.begin())) << what;
    EXPECT_EQ(positions.back(), c.target) << what;
    for (size_t i = 1; i < positions.size(); ++i) ASSERT_GT(positions[i], positions[i - 1]) << what;
    // From 369 on (for 400) the steps are single lines.
    if (c.target == 400) {
      auto from = std::find(positions.begin(), positions.end(), 369);
      ASSERT_NE(from, positions.end());
      EXPECT_EQ(positions.end() - from, 32);
    }
    // Two reads (0Ch, 0Dh) leave no writes; each frame writes 0Dh, 0Ch, then 08h.
    ASSERT_EQ(crtc.order.size(), 3 * c.frames) << what;
    for (size_t i = 0; i < crtc.order.size(); i += 3) {
      ASSERT_EQ(crtc.order[i], 0x0D);
      ASSERT_EQ(crtc.order[i + 1], 0x0C);
      ASSERT_EQ(crtc.order[i + 2], 0x08);
    }
  }
}

TEST(ShowEndScreen, LeavesTheEndScreenOnPageZeroWithTheCursorBelow) {
  FakeTail fake;
  TailDirectory dir(fake);
  MachineConfig config;
  config.directory = dir.path();
  auto m = std::make_unique<Machine>(config);
  m->set_deadline(m->now() + 60 * kSecond);
  m->vga().set_mode(0x03);
  TailStream tail(*m);
  tail.open();
  std::vector<uint8_t> pictures(83397);
  tail.read(pictures.data(), 65535);
  tail.read(pictures.data() + 65535, 83397 - 65535);
  uint64_t before = m->vga().retrace_count();
  // At each retrace the display start just written is taken; the preset row scan follows it.
  std::vector<uint16_t> starts;
  std::vector<uint8_t> presets;
  testing::RetraceRecorder recorder([&](uint64_t) {
    starts.push_back(m->vga().display_start());
    presets.push_back(m->vga().preset_row_scan());
  });
  m->attach_host(&recorder);
  ShowEndScreen(*m, tail);
  m->attach_host(nullptr);
  ASSERT_EQ(starts.size(), 100u);
  // Scan lines 0, 13, 26, 38, ... 399, 400.
  EXPECT_EQ(std::vector<uint16_t>(starts.begin(), starts.begin() + 4),
            (std::vector<uint16_t>{0, 0, 80, 160}));
  EXPECT_EQ(std::vector<uint8_t>(presets.begin() + 1, presets.begin() + 5),
            (std::vector<uint8_t>{0, 13, 10, 6}));
  EXPECT_EQ(starts[98], 24 * 80);
  EXPECT_EQ(presets[99], 15);
  EXPECT_EQ(starts[99], 25 * 80);
  EXPECT_FALSE(tail.is_open());
  EXPECT_EQ(m->vga().retrace_count() - before, 100u);
  EXPECT_TRUE(
      std::equal(fake.end_screen.begin(), fake.end_screen.end(), m->memory().at(Vga::kTextMemory)));
  EXPECT_EQ(m->vga().display_start(), 0);
  EXPECT_EQ(m->vga().preset_row_scan(), 0);
  EXPECT_EQ(m->vga().cursor(0).row, 23);
  EXPECT_EQ(m->vga().cursor(0).col, 0);
  for (int col = 0; col < 80; ++col) {
    EXPECT_EQ(m->vga().text_cell(24, col).ch, fake.end_screen[2 * (24 * 80 + col)]) << col;
  }
}

}  // namespace
}  // namespace plovika::intro
