// The VGA: frame timing and the input status, the DAC, text and graphics pictures, display
// start with preset row scan, the video BIOS services and the glyph tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/font.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika {
namespace {

constexpr uint16_t kStatus = 0x3DA;

struct FrameLog : HostSink {
  std::vector<uint64_t> retraces;
  void frame(const Frame& f) override { retraces.push_back(f.retrace); }
  void console(std::string_view) override {}
};

void put_cell(Machine& m, int cell, uint8_t ch, uint8_t attr) {
  m.memory().write8(Vga::kTextMemory + 2 * cell, ch);
  m.memory().write8(Vga::kTextMemory + 2 * cell + 1, attr);
}

Rgb pixel_at(const Picture& p, int x, int y) {
  size_t i = 3 * (static_cast<size_t>(y) * p.width + x);
  return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

void set_crtc(Machine& m, uint8_t index, uint8_t value) {
  m.out16(0x3D4, static_cast<uint16_t>(index | value << 8));
}

void set_start(Machine& m, uint16_t cells) {
  set_crtc(m, 0x0D, static_cast<uint8_t>(cells));
  set_crtc(m, 0x0C, static_cast<uint8_t>(cells >> 8));
}

// Reads 3DAh until bit 3 reads `set`; returns the moment of the read that saw it.
Time poll_retrace(Machine& m, bool set, int& reads) {
  for (;;) {
    Time t = m.now();
    bool v = m.in8(kStatus) & Vga::kStatusRetrace;
    ++reads;
    if (v == set) return t;
  }
}

// The intro's frame clock: the end of the next retrace.
void wait_retrace_end(Machine& m) {
  int reads = 0;
  poll_retrace(m, true, reads);
  poll_retrace(m, false, reads);
}

void advance_retraces(Machine& m, uint64_t n) {
  uint64_t target = m.vga().retrace_count() + n;
  while (m.vga().retrace_count() < target) m.idle();
}

// --- timing ---

TEST(VgaTiming, SeventyRetracesASecondInBothModes) {
  for (uint8_t mode : {uint8_t{0x13}, uint8_t{0x03}}) {
    Machine m;
    m.vga().set_mode(mode);
    uint64_t before = m.vga().retrace_count();
    m.advance(10 * kSecond);
    uint64_t n = m.vga().retrace_count() - before;
    EXPECT_TRUE(n == 700 || n == 701) << int(mode) << ": " << n;
  }
}

TEST(VgaTiming, RetraceBitIsHighForTwoLinesOncePerFrame) {
  Machine m;
  m.vga().set_mode(0x13);
  int reads = 0;
  poll_retrace(m, false, reads);
  Time rise1 = poll_retrace(m, true, reads);
  Time fall = poll_retrace(m, false, reads);
  Time rise2 = poll_retrace(m, true, reads);
  const Time line = 800 * kSecond / 25'175'000;  // 31.78 us
  EXPECT_NEAR(static_cast<double>(fall - rise1), 2.0 * line, kMicrosecond);
  EXPECT_NEAR(static_cast<double>(rise2 - rise1), 449.0 * line, kMicrosecond);
  EXPECT_NEAR(static_cast<double>(rise2 - rise1), kSecond / 70.086, kMicrosecond);
}

TEST(VgaTiming, BlankingBitFromLine400AndIdleSkipKeepsWaitsCheap) {
  Machine m;
  m.vga().set_mode(0x13);
  wait_retrace_end(m);  // now at line 414
  EXPECT_EQ(m.in8(kStatus), Vga::kStatusDisplayOff);
  m.advance(40 * 32 * kMicrosecond);  // about 40 lines on: display lines again
  EXPECT_EQ(m.in8(kStatus), 0);
  // A whole retrace wait costs a handful of reads, not thousands, and lands on the edges.
  int reads = 0;
  poll_retrace(m, true, reads);
  poll_retrace(m, false, reads);
  EXPECT_LE(reads, 20);
}

TEST(VgaTiming, AModeSetInTheBlankingShowsTheNewFramesDisplayAtOnce) {
  Machine m;
  m.vga().set_mode(0x13);
  wait_retrace_end(m);  // line 414, blanked until the next frame
  ASSERT_EQ(m.in8(kStatus), Vga::kStatusDisplayOff);
  m.vga().set_mode(0x03);  // a new frame starts at its first display line
  EXPECT_EQ(m.in8(kStatus), 0);
}

TEST(VgaTiming, HostSeesEveryRetraceCountedFromOne) {
  Machine m;
  FrameLog log;
  m.attach_host(&log);
  m.advance(100 * kMillisecond);
  std::vector<uint64_t> expected = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(log.retraces, expected);
  EXPECT_EQ(m.vga().retrace_count(), 7u);
}

// The host gets the picture of the frames it asks for, the one render() gives at that moment,
// and nothing but the count and moment of the others.
TEST(VgaTiming, HostIsHandedThePicturesItAsksFor) {
  Machine m;
  m.vga().set_mode(0x13);
  m.memory().write8(Vga::kFrameBuffer + 5, 15);
  struct EvenFrames : HostSink {
    Machine* m;
    std::vector<Time> at;
    int pictures = 0;
    bool wants_picture(uint64_t retrace) override { return retrace % 2 == 0; }
    void frame(const Frame& f) override {
      at.push_back(f.at);
      EXPECT_EQ(f.at, m->now());
      ASSERT_EQ(f.picture != nullptr, f.retrace % 2 == 0) << f.retrace;
      if (!f.picture) return;
      ++pictures;
      Picture now;
      m->vga().render(now);
      EXPECT_EQ(f.picture->width, 320);
      EXPECT_EQ(f.picture->height, 200);
      EXPECT_EQ(f.picture->rgb, now.rgb);
    }
    void console(std::string_view) override {}
  } host;
  host.m = &m;
  m.attach_host(&host);
  m.advance(100 * kMillisecond);
  ASSERT_EQ(host.at.size(), 7u);
  EXPECT_EQ(host.pictures, 3);
  for (size_t i = 1; i < host.at.size(); ++i) {
    EXPECT_NEAR(double(host.at[i] - host.at[i - 1]) / kSecond, 1 / 70.086, 1e-5);
  }
}

TEST(VgaTiming, ReadingStatusResetsTheAttributeFlipFlop) {
  Machine m;
  ASSERT_TRUE(m.vga().blinking());
  m.out8(0x3C0, 0x30);  // index 10h (mode control), screen on
  m.in8(kStatus);       // back to "index next"
  m.out8(0x3C0, 0x30);  // so this is the index again ...
  m.out8(0x3C0, 0x04);  // ... and this the value: blinking off, line graphics on
  EXPECT_FALSE(m.vga().blinking());
}

// --- DAC ---

TEST(VgaDac, WritesMaskToSixBitsAndReadBackCountingUp) {
  Machine m;
  m.out8(0x3C8, 254);
  const uint8_t written[9] = {0x3F, 0x40, 0xFF, 1, 2, 3, 0x80, 0x41, 0x7E};
  for (uint8_t v : written) m.out8(0x3C9, v);  // entries 254, 255 and, wrapping, 0
  EXPECT_EQ(m.in8(0x3C8), 1);
  m.out8(0x3C7, 254);
  const uint8_t expected[9] = {0x3F, 0x00, 0x3F, 1, 2, 3, 0x00, 0x01, 0x3E};
  for (uint8_t e : expected) EXPECT_EQ(m.in8(0x3C9), e);
  EXPECT_EQ(m.in8(0x3C6), 0xFF);
}

TEST(VgaDac, TextColoursChangeAtOnce) {
  Machine m;
  // Colour 15 shows DAC entry 63.
  EXPECT_EQ(m.vga().text_colour(15), (Rgb{255, 255, 255}));
  m.out8(0x3C8, 63);
  for (uint8_t v : {uint8_t{42}, uint8_t{47}, uint8_t{53}}) m.out8(0x3C9, v);
  EXPECT_EQ(m.vga().text_colour(15),
            (Rgb{Vga::scale6_to_8(42), Vga::scale6_to_8(47), Vga::scale6_to_8(53)}));
  // The standard text colours: brown is entry 20, bright colours from 56.
  EXPECT_EQ(m.vga().text_colour(6), (Rgb{170, 85, 0}));
  EXPECT_EQ(m.vga().text_colour(12), (Rgb{255, 85, 85}));
}

// --- pictures ---

TEST(VgaRender, GraphicsPixelsGoThroughTheDac) {
  Machine m;
  m.vga().set_mode(0x13);
  m.out8(0x3C8, 7);
  for (uint8_t v : {uint8_t{0}, uint8_t{32}, uint8_t{63}}) m.out8(0x3C9, v);
  m.memory().write8(Vga::kFrameBuffer + 320 * 199 + 319, 7);
  m.memory().write8(Vga::kFrameBuffer + 320 * 10 + 5, 40);  // default palette: pure red
  Picture p;
  m.vga().render(p);
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 200);
  EXPECT_EQ(pixel_at(p, 319, 199), (Rgb{0, 130, 255}));  // 32 * 255 / 63 = 129.5 -> 130
  EXPECT_EQ(pixel_at(p, 5, 10), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel_at(p, 0, 0), (Rgb{0, 0, 0}));
}

// Checks one 9 x 16 cell of a text picture against the glyph and the two colours.
void expect_cell(const Picture& p, int row, int col, uint8_t ch, Rgb fg, Rgb bg,
                 bool ninth_repeats) {
  for (int line = 0; line < 16; ++line) {
    uint8_t bits = kFont8x16[ch][line];
    for (int x = 0; x < 9; ++x) {
      bool on = x < 8 ? (bits >> (7 - x)) & 1 : ninth_repeats && (bits & 1);
      ASSERT_EQ(pixel_at(p, col * 9 + x, row * 16 + line), on ? fg : bg)
          << "char " << int(ch) << " line " << line << " dot " << x;
    }
  }
}

TEST(VgaRender, TextCellsShowGlyphColoursAndTheNinthDotRule) {
  Machine m;
  m.vga().set_cursor(0, 96, 0);  // out of sight
  Rgb yellow = m.vga().text_colour(14), blue = m.vga().text_colour(1);
  struct Case {
    uint8_t ch;
    bool ninth_repeats;
  } cases[] = {{'A', false}, {0xC4, true},  {0xC0, true},  {0xDB, true},
               {0xDF, true}, {0xB2, false}, {0xBF, false}, {0xE0, false}};
  for (int i = 0; i < int(std::size(cases)); ++i) put_cell(m, 80 + i, cases[i].ch, 0x1E);
  Picture p;
  m.vga().render_current(p);
  ASSERT_EQ(p.width, 720);
  ASSERT_EQ(p.height, 400);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    expect_cell(p, 1, i, cases[i].ch, yellow, blue, cases[i].ninth_repeats);
  }
  // The horizontal bar runs on through the ninth dot into the next cell.
  int bar = int(std::find(kFont8x16[0xC4], kFont8x16[0xC4] + 16, 0xFF) - kFont8x16[0xC4]);
  EXPECT_EQ(pixel_at(p, 9 + 8, 16 + bar), yellow);
}

TEST(VgaRender, BlinkingOffSelectsBrightBackgrounds) {
  Machine m;
  m.vga().set_cursor(0, 96, 0);
  put_cell(m, 0, 0xDB, 0xC7);  // full block: bits 7-4 background, 3-0 foreground
  put_cell(m, 1, ' ', 0xC7);
  Picture p;
  // Blinking on: background 4 (red); the foreground shows for 16 frames, then not for 16.
  advance_retraces(m, 32 - m.vga().retrace_count() % 32);
  m.vga().render_current(p);
  EXPECT_EQ(pixel_at(p, 9, 0), m.vga().text_colour(4));
  EXPECT_EQ(pixel_at(p, 0, 0), m.vga().text_colour(7));
  advance_retraces(m, 16);
  m.vga().render_current(p);
  EXPECT_EQ(pixel_at(p, 0, 0), m.vga().text_colour(4));
  // Blinking off: background 12 (bright red), the foreground steady.
  m.vga().set_blinking(false);
  m.vga().render_current(p);
  EXPECT_EQ(pixel_at(p, 9, 0), m.vga().text_colour(12));
  EXPECT_EQ(pixel_at(p, 0, 0), m.vga().text_colour(7));
  EXPECT_EQ(m.memory().read8(0x465) & 0x20, 0);
}

TEST(VgaRender, CursorBlinksOnItsLinesAndHidesBelowTheScreen) {
  struct Case {
    bool fifty_rows;
    int first_line, last_line;
  } cases[] = {{false, 14, 15}, {true, 6, 7}};
  for (const Case& c : cases) {
    Machine m;
    if (c.fifty_rows) m.vga().load_font_8x8();
    int height = c.fifty_rows ? 8 : 16;
    m.vga().set_cursor(0, 2, 3);
    put_cell(m, 2 * 80 + 3, ' ', 0x1F);
    advance_retraces(m, 16 - m.vga().retrace_count() % 16);  // cursor phase: on
    Picture p;
    m.vga().render_current(p);
    for (int line = 0; line < height; ++line) {
      bool on = line >= c.first_line && line <= c.last_line;
      EXPECT_EQ(pixel_at(p, 3 * 9 + 4, 2 * height + line), m.vga().text_colour(on ? 15 : 1))
          << "line " << line;
    }
    advance_retraces(m, 8);  // off
    m.vga().render_current(p);
    EXPECT_EQ(pixel_at(p, 3 * 9 + 4, 2 * height + c.last_line), m.vga().text_colour(1));
    advance_retraces(m, 8);  // on again, but the cursor is now below the screen
    m.vga().set_cursor(0, 96, 0);
    m.vga().render_current(p);
    EXPECT_EQ(pixel_at(p, 3 * 9 + 4, 2 * height + c.last_line), m.vga().text_colour(1));
    EXPECT_EQ(m.vga().cursor(0).row, 96);
  }
}

// Rows of full blocks whose colours tell the row number (low nibble in column 0, high nibble
// in column 1); rows are 16 lines high.
void fill_row_marks(Machine& m, int rows) {
  for (int r = 0; r < rows; ++r) {
    put_cell(m, r * 80, 0xDB, static_cast<uint8_t>(r & 15));
    put_cell(m, r * 80 + 1, 0xDB, static_cast<uint8_t>(r >> 4));
    for (int c = 2; c < 80; ++c) put_cell(m, r * 80 + c, static_cast<uint8_t>(r + c), 0x07);
  }
}

int colour_number(const Vga& vga, Rgb c) {
  for (int i = 0; i < 16; ++i) {
    if (vga.text_colour(i) == c) return i;
  }
  return -1;
}

// The scan line of the text that the picture's top line shows.
int scroll_of(const Vga& vga, const Picture& p) {
  auto row_at = [&](int y) {
    return colour_number(vga, pixel_at(p, 0, y)) + 16 * colour_number(vga, pixel_at(p, 9, y));
  };
  int row = row_at(0), y = 0;
  while (y < 16 && row_at(y) == row) ++y;
  return row * 16 + (16 - y);
}

TEST(VgaRender, DisplayStartAndPresetRowScanShiftByScanLines) {
  Machine m;
  m.vga().set_cursor(0, 96, 0);
  fill_row_marks(m, 30);
  Picture base, shifted;
  m.vga().render_current(base);
  set_start(m, 80);
  set_crtc(m, 0x08, 3);
  advance_retraces(m, 2);
  m.vga().render(shifted);
  ASSERT_EQ(shifted.rgb.size(), base.rgb.size());
  const size_t line = 720 * 3, moved = 19 * line;
  EXPECT_TRUE(std::equal(shifted.rgb.begin(), shifted.rgb.end() - moved, base.rgb.begin() + moved));
  EXPECT_EQ(scroll_of(m.vga(), shifted), 19);
}

// The end screen's scroll: the start is written before the retrace wait, the preset row scan
// after it. Every frame must show a position of the sequence, start and preset together.
TEST(VgaRender, ScrollWritingStartThenPresetShowsEachPositionWhole) {
  Machine m;
  struct Shots : HostSink {
    Machine* m;
    std::vector<int> scroll;
    bool wants_picture(uint64_t) override { return true; }
    void frame(const Frame& f) override { scroll.push_back(scroll_of(m->vga(), *f.picture)); }
    void console(std::string_view) override {}
  } shots;
  shots.m = &m;
  m.vga().set_cursor(0, 96, 0);
  fill_row_marks(m, 52);
  wait_retrace_end(m);
  m.attach_host(&shots);
  std::vector<int> positions;
  for (int pos = 0; pos <= 400; pos += ((400 - pos) >> 5) + 1) {
    positions.push_back(pos);
    set_start(m, static_cast<uint16_t>(pos / 16 * 80));
    wait_retrace_end(m);
    set_crtc(m, 0x08, static_cast<uint8_t>(pos % 16));
  }
  wait_retrace_end(m);
  ASSERT_EQ(positions.size(), 100u);
  // Each frame shows the position set during the frame before.
  positions.insert(positions.begin(), 0);
  EXPECT_EQ(shots.scroll, positions);
}

// --- BIOS services ---

TEST(VgaBios, TextModeSetClearsAndFillsTheBiosData) {
  Machine m;
  m.vga().set_mode(0x13);
  m.memory().write8(Vga::kTextMemory + 5000, 'x');
  m.vga().set_mode(0x03);
  EXPECT_EQ(m.vga().mode(), 0x03);
  EXPECT_EQ(m.memory().read16(0x44A), 80);
  EXPECT_EQ(m.memory().read8(0x484), 24);
  EXPECT_EQ(m.memory().read16(0x485), 16);
  for (uint32_t i = 0; i < Vga::kTextMemorySize; i += 2) {
    ASSERT_EQ(m.memory().read16(Vga::kTextMemory + i), 0x0720) << i;
  }
  EXPECT_EQ(m.vga().cursor(0).row, 0);
  EXPECT_EQ(m.vga().display_start(), 0);
  EXPECT_EQ(m.vga().text_rows(), 25);
}

TEST(VgaBios, GraphicsModeSetClearsTheFrameBufferAndLoadsTheColours) {
  Machine m;
  m.memory().write8(Vga::kFrameBuffer + 63999, 9);
  m.vga().set_mode(0x13);
  EXPECT_EQ(m.vga().mode(), 0x13);
  EXPECT_EQ(m.memory().read8(Vga::kFrameBuffer + 63999), 0);
  struct Entry {
    uint8_t index, r, g, b;
  } entries[] = {{1, 0, 0, 42},    {6, 42, 21, 0},  {15, 63, 63, 63},  {16, 0, 0, 0},
                 {31, 63, 63, 63}, {32, 0, 0, 63},  {40, 63, 0, 0},    {56, 31, 31, 63},
                 {104, 0, 0, 28},  {200, 8, 8, 16}, {247, 11, 12, 16}, {248, 0, 0, 0}};
  for (const Entry& e : entries) {
    std::array<uint8_t, 3> rgb = {e.r, e.g, e.b};
    EXPECT_EQ(m.vga().dac(e.index), rgb) << int(e.index);
  }
}

TEST(VgaBios, EightByEightFontGivesFiftyRowsAndUserCharacters) {
  Machine m;
  m.vga().load_font_8x8();
  EXPECT_EQ(m.memory().read16(0x485), 8);
  EXPECT_EQ(m.memory().read8(0x484), 49);
  EXPECT_EQ(m.vga().text_rows(), 50);
  const uint8_t corner[3][8] = {{0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80},
                                {0xFF, 0xFC, 0xF0, 0xC0, 0x00, 0x00, 0x00, 0x00},
                                {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}};
  m.vga().load_user_chars(&corner[0][0], 8, 0xAB, 3);
  m.vga().set_cursor(0, 96, 0);
  put_cell(m, 49 * 80 + 79, 0xAD, 0x0F);  // the last cell of the 50-row screen
  put_cell(m, 49 * 80 + 78, 'A', 0x0F);
  Picture p;
  m.vga().render_current(p);
  ASSERT_EQ(p.height, 400);
  for (int line = 0; line < 8; ++line) {
    for (int x = 0; x < 8; ++x) {
      bool on = (corner[2][line] >> (7 - x)) & 1;
      EXPECT_EQ(pixel_at(p, 79 * 9 + x, 392 + line), m.vga().text_colour(on ? 15 : 0));
      bool a_on = (kFont8x8['A'][line] >> (7 - x)) & 1;
      EXPECT_EQ(pixel_at(p, 78 * 9 + x, 392 + line), m.vga().text_colour(a_on ? 15 : 0));
    }
  }
  // Heights the character generator cannot hold are refused.
  m.vga().load_user_chars(&corner[0][0], 0, 0xAB, 1);
  EXPECT_EQ(m.vga().text_rows(), 50);
}

TEST(VgaBios, TeletypeKeepsAttributesHandlesControlsAndScrolls) {
  Machine m;
  auto cell = [&](int row, int col) { return m.vga().text_cell(row, col); };
  put_cell(m, 0, ' ', 0x1E);
  for (char c : std::string("AB\bC\r\nD\a")) m.vga().teletype(static_cast<uint8_t>(c));
  EXPECT_EQ(cell(0, 0).ch, 'A');
  EXPECT_EQ(cell(0, 0).attr, 0x1E);
  EXPECT_EQ(cell(0, 1).ch, 'C');
  EXPECT_EQ(cell(1, 0).ch, 'D');
  EXPECT_EQ(m.vga().cursor(0).row, 1);
  EXPECT_EQ(m.vga().cursor(0).col, 1);
  // At the bottom a line feed moves the page up and clears the new bottom line.
  m.vga().set_cursor(0, 24, 79);
  put_cell(m, 24 * 80 + 79, ' ', 0x4F);
  m.vga().teletype('Z');  // the last cell: wraps and scrolls
  EXPECT_EQ(cell(0, 0).ch, 'D');
  EXPECT_EQ(cell(23, 79).ch, 'Z');
  EXPECT_EQ(cell(24, 0).ch, ' ');
  EXPECT_EQ(m.vga().cursor(0).row, 24);
  EXPECT_EQ(m.vga().cursor(0).col, 0);
  // Graphics mode: nothing is written.
  m.vga().set_mode(0x13);
  m.vga().teletype('Q');
  EXPECT_EQ(m.memory().read8(Vga::kFrameBuffer), 0);
  EXPECT_EQ(m.vga().cursor(0).col, 0);
}

// --- glyphs ---

TEST(VgaFont, EveryCodeHasAGlyphInBothSizes) {
  auto blank = [](const uint8_t* rows, int n) {
    return std::all_of(rows, rows + n, [](uint8_t r) { return r == 0; });
  };
  for (int c = 0; c < 256; ++c) {
    bool should_be_blank = c == 0x00 || c == 0x20 || c == 0xFF;
    EXPECT_EQ(blank(kFont8x16[c], 16), should_be_blank) << "8x16 code " << c;
    EXPECT_EQ(blank(kFont8x8[c], 8), should_be_blank) << "8x8 code " << c;
  }
  for (int r = 0; r < 16; ++r) EXPECT_EQ(kFont8x16[0xDB][r], 0xFF);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(kFont8x8[0xDB][r], 0xFF);
  // The horizontal box line is one full row in both sizes; the left half block is F0h.
  EXPECT_EQ(std::count(kFont8x16[0xC4], kFont8x16[0xC4] + 16, 0xFF), 1);
  EXPECT_EQ(std::count(kFont8x8[0xC4], kFont8x8[0xC4] + 8, 0xFF), 1);
  EXPECT_EQ(std::count(kFont8x16[0xDD], kFont8x16[0xDD] + 16, 0xF0), 16);
  // Distinct letters look different.
  EXPECT_FALSE(std::equal(kFont8x16['O'], kFont8x16['O'] + 16, kFont8x16['Q']));
}

}  // namespace
}  // namespace plovika
