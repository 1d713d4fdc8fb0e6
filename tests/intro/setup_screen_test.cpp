// The set-up screen on the emulated PC: the colour changes, the 80 x 50 mode with its hidden
// cursor, bright backgrounds and redrawn corners, the frames a user sees at the start, on a
// field and in the rate entry, and the two ways out.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "host/key_feeder.h"
#include "host/key_script.h"
#include "intro/setup_screen.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika::intro {
namespace {

using Colour = std::array<uint8_t, 3>;

// Keeps the pictures of chosen retraces and all console text.
struct Watch : HostSink {
  std::map<uint64_t, Picture> wanted;
  std::string console_text;
  bool wants_picture(uint64_t retrace) override { return wanted.count(retrace) != 0; }
  void frame(const Frame& f) override {
    if (f.picture) wanted[f.retrace] = *f.picture;
  }
  void console(std::string_view utf8) override { console_text += utf8; }
};

struct SetupRun {
  int status = -1;  // -1: SetupScreen returned
  SoundConfig config;
};

class SetupScreenTest : public ::testing::Test {
 protected:
  SetupRun run(const std::string& script, std::initializer_list<uint64_t> shots = {}) {
    for (uint64_t s : shots) watch_.wanted[s] = {};
    m_.attach_host(&watch_);
    m_.set_deadline(60 * kSecond);
    std::string error;
    auto actions = host::parse_key_script(script, error);
    EXPECT_TRUE(actions) << error;
    host::KeyFeeder keys(m_);
    keys.play(*actions);
    SetupRun r;
    try {
      SetupScreen(m_, r.config);
    } catch (const ProgramExit& e) {
      r.status = e.status;
    }
    return r;
  }
  const Picture& shot(uint64_t retrace) { return watch_.wanted.at(retrace); }

  static Colour pixel(const Picture& p, int x, int y) {
    const uint8_t* c = &p.rgb[3 * (static_cast<size_t>(y) * p.width + x)];
    return {c[0], c[1], c[2]};
  }
  // The ninth dot of a text cell, which shows the background for every character outside
  // the line-drawing range.
  static Colour background(const Picture& p, int row, int col) {
    return pixel(p, 9 * col + 8, 8 * row);
  }
  // The first dot of a cell that differs from its background.
  static Colour foreground(const Picture& p, int row, int col) {
    Colour bg = background(p, row, col);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        Colour c = pixel(p, 9 * col + x, 8 * row + y);
        if (c != bg) return c;
      }
    }
    return bg;
  }

  Machine m_;
  Watch watch_;
};

const Colour kBlack{0, 0, 0}, kBlue{0, 0, 170}, kMagenta{170, 0, 170}, kYellow{255, 255, 85};
// Colours 12 and 13 as the form tints them: (42, 42, 14) and (42, 47, 53) in 6 bits.
const Colour kDimYellow{170, 170, 57}, kGreyBlue{170, 190, 215};

TEST(SetupColours, TintRoundsHalvesAwayFromZero) {
  struct Case {
    uint8_t component;
    int numerator;
    uint8_t result;
  } cases[] = {{63, 40, 42}, {63, 45, 47}, {63, 50, 53}, {21, 40, 14},
               {0, 50, 0},   {3, 50, 3},   {9, 50, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(tint_component(c.component, c.numerator), c.result)
        << int(c.component) << " x " << c.numerator;
  }
}

TEST_F(SetupScreenTest, OkLeavesTheFormInFiftyRowsWithItsColoursAndCharacters) {
  SetupRun r = run("1:o 1.2:enter");
  EXPECT_EQ(r.status, -1);
  Vga& vga = m_.vga();
  EXPECT_EQ(vga.mode(), 0x03);
  EXPECT_EQ(vga.text_rows(), 50);
  EXPECT_FALSE(vga.blinking());
  EXPECT_EQ(vga.cursor().row, 96) << "the cursor stands below the screen";
  EXPECT_EQ(vga.dac(61), (std::array<uint8_t, 3>{42, 47, 53}));
  EXPECT_EQ(vga.dac(60), (std::array<uint8_t, 3>{42, 42, 14}));
  EXPECT_EQ(vga.dac(63), (std::array<uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(vga.text_colour(13), (Rgb{170, 190, 215}));
  EXPECT_TRUE(watch_.console_text.empty()) << "the form writes nothing to the console";
  // Character ABh at (1, 1), blue on black: a full top row, one dot in the bottom row.
  Picture p;
  vga.render_current(p);
  ASSERT_EQ(vga.text_cell(1, 1).ch, 0xAB);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(p, 9 + x, 8), kBlue) << x;
  EXPECT_EQ(pixel(p, 9, 15), kBlue);
  EXPECT_EQ(pixel(p, 10, 15), kBlack);
  ASSERT_EQ(vga.text_cell(2, 1).ch, 0xAD);
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(pixel(p, 9 + y, 16 + y), kBlue) << "the diagonal, row " << y;
  EXPECT_EQ(vga.text_cell(1, 2).ch, 0xAC);
}

TEST_F(SetupScreenTest, FramesAtTheStartOnAFieldAndInTheRateEntry) {
  // Form shown from about 0.15 s; D at 1 s; the rate entry from 2.2 s with 9000 typed.
  SetupRun r = run("1:d 2:r 2.2:enter 2.4:9 2.5:0 2.6:0 2.7:0 3.2:enter 3.5:esc", {35, 100, 210});
  EXPECT_EQ(r.status, 1);
  const Picture& start = shot(35);
  ASSERT_EQ(start.width, 720);
  ASSERT_EQ(start.height, 400);
  for (int col = 8; col <= 28; ++col) EXPECT_EQ(background(start, 23, col), kMagenta) << col;
  EXPECT_EQ(background(start, 24, 9), kBlack) << "one bar only";
  for (int col : {14, 19, 36, 48, 60, 67}) EXPECT_EQ(background(start, 19, col), kBlue) << col;
  EXPECT_EQ(foreground(start, 19, 14), kYellow) << "the card label's hot key, highlighted";
  EXPECT_EQ(foreground(start, 19, 36), kDimYellow) << "IRQ's hot key in dim yellow";
  EXPECT_EQ(foreground(start, 19, 37), kGreyBlue) << "the other letters grey-blue";

  const Picture& field = shot(100);
  EXPECT_EQ(background(field, 23, 9), kBlack);
  EXPECT_EQ(background(field, 23, 49), kMagenta) << "the bar on the DMA list's first entry";
  EXPECT_EQ(foreground(field, 19, 48), kYellow);
  EXPECT_EQ(foreground(field, 19, 14), kDimYellow);

  const Picture& entry = shot(210);
  for (int col = 52; col < 73; col += 2) EXPECT_EQ(background(entry, 34, col), kMagenta) << col;
  EXPECT_EQ(background(entry, 39, 60), kBlack) << "07h once a key was typed";
  EXPECT_EQ(background(entry, 23, 49), kBlack) << "no bar while the rate is typed";
}

TEST_F(SetupScreenTest, EscReturnsToTwentyFiveRowsAndEndsWithStatusOne) {
  SetupRun r = run("1:esc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(m_.vga().mode(), 0x03);
  EXPECT_EQ(m_.vga().text_rows(), 25);
  EXPECT_TRUE(watch_.console_text.empty());
  EXPECT_EQ(m_.vga().text_cell(0, 0).ch, ' ') << "the mode set cleared the form";
}

}  // namespace
}  // namespace plovika::intro
