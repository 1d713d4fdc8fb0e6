// The title picture, the logo drop and the captions, read in turn from a small PLOVIKA.EXE
// with a tail of known pictures.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects_fixture.h"
#include "intro/palette.h"
#include "intro/pictures.h"
#include "intro/tail_stream.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika::intro {
namespace {

using testing::FakeTail;
using testing::KeyPort;
using testing::pixel;
using testing::RetraceRecorder;
using testing::TailBlock;
using testing::TailDirectory;

// These sizes follow the order of the tail: title palette and picture, logo, then both captions.
// Each picture has three bytes ahead of its pixels, so the title takes 768 + 3 + 61,440 = 62,211
// bytes. Tests add them up to skip to the picture they need.
constexpr size_t kTitleBytes = 768 + 3 + 320 * 192;
constexpr size_t kLogoBytes = 3 + 246 * 46;
constexpr size_t kCaptionsBytes = 3 + 282 * 29 + 3 + 153 * 11;

// A machine in the 320 x 200 mode with the tail open, its first `skip` bytes read.
struct Screen {
  explicit Screen(const FakeTail& fake, size_t skip = 0) : dir(fake) {
    MachineConfig config;
    config.directory = dir.path();
    m = std::make_unique<Machine>(config);
    // The limit lies 120 seconds ahead, far beyond the last key change at 3 seconds, so it leaves
    // room for the whole title sequence.
    m->set_deadline(m->now() + 120 * kSecond);
    m->vga().set_mode(0x13);
    tail = std::make_unique<TailStream>(*m);
    tail->open();
    std::vector<uint8_t> bytes(skip);
    for (size_t done = 0; done < skip;) {
      // One read takes a 16-bit count, and skipping title and logo needs 62,211 + 11,319 = 73,530
      // bytes. That becomes a read of 65,535 and one of 7,995.
      auto n = static_cast<uint16_t>(std::min<size_t>(skip - done, 0xFFFF));
      tail->read(bytes.data() + done, n);
      done += n;
    }
  }
  // Members are built in this order and destroyed in reverse: the directory exists before the
  // machine is given its path, and the stream goes before the machine it was made with.
  TailDirectory dir;
  std::unique_ptr<Machine> m;
  std::unique_ptr<TailStream> tail;
};

// True when the rectangle at (row, column) holds the block's pixels.
bool shows_block(Machine& m, const TailBlock& b, int row, int column) {
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (pixel(m, row + y, column + x) != b.pixel(y, x)) return false;
    }
  }
  return true;
}

// Non-zero bytes of the frame buffer outside the rectangle.
int stray_bytes(Machine& m, int row, int column, int width, int height) {
  int stray = 0;
  // The scan covers the whole 64 KB window, including the 1,536 bytes after row 199 that the
  // screen doesn't show. With a width and height of 0 nothing counts as inside, so the result is
  // the number of non-zero bytes in the window.
  for (int p = 0; p < 0x10000; ++p) {
    int y = p / 320, x = p % 320;
    bool inside = y >= row && y < row + height && x >= column && x < column + width;
    if (!inside && m.memory().read8(Vga::kFrameBuffer + p) != 0) ++stray;
  }
  return stray;
}

// Entries 0 to 15 fall from row 0 to the bottom, and entries 16 to 40 climb back to the resting
// row. For height 46 the turning point is 199 - 46 = 153. Height 169 is the edge case: its lowest
// row, 199 - 169, is already 30.
TEST(BuildDropTable, FallsToTheBottomEdgeAndSettlesAtRow30) {
  const DropTable want = {0,   9,   19,  29,  38,  48,  58,  69,  79,  89, 100, 110, 121, 132,
                          142, 153, 145, 138, 130, 122, 115, 108, 101, 94, 87,  81,  75,  69,
                          63,  58,  53,  49,  45,  42,  39,  36,  34,  32, 31,  30,  30};
  EXPECT_EQ(build_drop_table(46), want);
  for (uint8_t height : {uint8_t{1}, uint8_t{11}, uint8_t{29}, uint8_t{100}, uint8_t{169}}) {
    DropTable t = build_drop_table(height);
    EXPECT_EQ(t[0], 0) << int{height};
    EXPECT_EQ(t[15], 199 - height) << "bottom line on row 198, height " << int{height};
    EXPECT_EQ(t[40], 30) << int{height};
  }
}

TEST(ShowTitlePicture, FadesInWaitsForAPressFlashesAndFadesOut) {
  struct Case {
    const char* what;
    std::vector<KeyPort::Change> keys;
    Time press;  // the press that ends the wait
  } cases[] = {
      {"a key released before: one press", {{3 * kSecond, 0x39}}, 3 * kSecond},
      {"a key held from before: released, then pressed again",
       {{0, 0x1C}, {2 * kSecond, 0x9C}, {3 * kSecond, 0x39}},
       3 * kSecond},
      {"a key tapped during the fade-in: the next press",
       {{300 * kMillisecond, 0x39}, {400 * kMillisecond, 0xB9}, {3 * kSecond, 0x1E}},
       3 * kSecond},
  };
  for (const Case& c : cases) {
    FakeTail fake;
    Screen s(fake);
    uint8_t* frame = s.m->memory().at(Vga::kFrameBuffer);
    // Leftover non-zero bytes would count as stray pixels, so the window is zeroed before the
    // picture is drawn.
    std::fill(frame, frame + 0x10000, 0);
    KeyPort keys(*s.m, c.keys);
    Palette faded_in;
    for (int i = 0; i < kPaletteBytes; ++i)
      faded_in[i] = std::min<uint8_t>(fake.title_palette[i], 62);
    bool shown_before_press = false, flashed = false;
    RetraceRecorder recorder([&](uint64_t) {
      Palette now;
      for (int i = 0; i < 256; ++i) {
        auto rgb = s.m->vga().dac(static_cast<uint8_t>(i));
        std::copy(rgb.begin(), rgb.end(), now.begin() + 3 * i);
      }
      // The last retrace that matches before the press decides, since each one overwrites the
      // flag. A picture spoilt while the wait goes on would therefore be noticed.
      if (s.m->now() < c.press && now == faded_in) {
        shown_before_press = shows_block(*s.m, fake.title, 2, 0) &&
                             stray_bytes(*s.m, 2, 0, 320, 192) == 0;
      }
      bool white = std::all_of(now.begin(), now.begin() + 3 * 56,
                               [](uint8_t v) { return v == 63; });
      // Once set, the flag stays set, because the flash is at its peak only briefly. Entries 56 to
      // 255 must still equal the faded-in colours, so turning the whole palette white would not
      // pass.
      flashed = flashed ||
                (white && std::equal(now.begin() + 3 * 56, now.end(), faded_in.begin() + 3 * 56));
    });
    s.m->attach_host(&recorder);
    ShowTitlePicture(*s.m, *s.tail);
    s.m->attach_host(nullptr);
    EXPECT_TRUE(shown_before_press) << c.what << ": the title, faded in, until the press";
    EXPECT_TRUE(flashed) << c.what << ": entries 0 to 55 white, the rest as they were";
    // Flash (64) and fade-out (63) follow the first retrace after the press.
    auto at_press = static_cast<uint64_t>(c.press * 70086 / (1000 * kSecond));
    // The count runs from the machine's start. At 70.086 retraces per second a press at 3 seconds
    // falls at 210, so the end must lie between 337 and 339; the spare two allow for where the
    // press falls between retraces.
    uint64_t retraces = s.m->vga().retrace_count();
    EXPECT_GE(retraces, at_press + 127) << c.what;
    EXPECT_LE(retraces, at_press + 129) << c.what;
    EXPECT_EQ(GetPalette(*s.m), Palette{}) << c.what;
    EXPECT_EQ(stray_bytes(*s.m, 0, 0, 0, 0), 0) << c.what << ": the picture is cleared";
    // Reading the next picture's header shows that ShowTitlePicture consumed exactly its own
    // bytes: 246 is the logo's width.
    TailPicture next = read_tail_picture(*s.tail);
    EXPECT_EQ(next.width, 246) << c.what << ": the tail stands at the logo";
  }
}

TEST(DropLogo, EachStepShownForOneOrTwoRetracesThenSettled) {
  FakeTail fake;
  Screen s(fake, kTitleBytes);
  uint8_t* frame = s.m->memory().at(Vga::kFrameBuffer);
  std::fill(frame, frame + 0x10000, 0);
  const DropTable rows = build_drop_table(46);
  std::vector<int> shown;
  RetraceRecorder recorder([&](uint64_t) {
    // -1 means that the logo was nowhere whole at this retrace, and -2 that it was found with
    // other pixels around it, such as a trail from its previous row. Neither value occurs in the
    // drop table, so both fail the comparison.
    int row = -1;
    for (int r = 0; r + 46 <= 200 && row < 0; ++r) {
      if (shows_block(*s.m, fake.logo, r, 36)) row = r;
    }
    if (row >= 0 && stray_bytes(*s.m, row, 36, 246, 46) != 0) row = -2;
    shown.push_back(row);
  });
  s.m->attach_host(&recorder);
  DropLogo(*s.m, *s.tail);
  s.m->attach_host(nullptr);
  std::vector<int> want;
  // The first ten positions are held for two retraces and the other 31 for one: 41 + 10 = 51
  // entries.
  for (int k = 0; k < kDropSteps; ++k) {
    want.push_back(rows[k]);
    if (k < 10) want.push_back(rows[k]);
  }
  EXPECT_EQ(shown, want) << "51 retraces, the logo alone on the screen at each";
  EXPECT_TRUE(shows_block(*s.m, fake.logo, 30, 36));
  EXPECT_EQ(stray_bytes(*s.m, 30, 36, 246, 46), 0);
}

TEST(DrawCaptions, CentredAtTheirRowsWithoutWaiting) {
  FakeTail fake;
  Screen s(fake, kTitleBytes + kLogoBytes);
  uint8_t* frame = s.m->memory().at(Vga::kFrameBuffer);
  std::fill(frame, frame + 0x10000, 0);
  uint64_t before = s.m->vga().retrace_count();
  DrawCaptionA(*s.m, *s.tail);
  EXPECT_TRUE(shows_block(*s.m, fake.caption_a, 76, 18));
  EXPECT_EQ(stray_bytes(*s.m, 76, 18, 282, 29), 0);
  // Caption A has to go first, or its pixels would count as stray around caption B.
  std::fill(frame, frame + 0x10000, 0);
  DrawCaptionB(*s.m, *s.tail);
  EXPECT_TRUE(shows_block(*s.m, fake.caption_b, 15, 83));
  EXPECT_EQ(stray_bytes(*s.m, 15, 83, 153, 11), 0);
  EXPECT_EQ(s.m->vga().retrace_count(), before);
  std::array<uint8_t, 4000> end{};
  // The 4,000 bytes match only if both captions took exactly their own blocks from the tail.
  s.tail->read(end.data(), 4000);
  EXPECT_EQ(end, fake.end_screen) << "the tail stands at the end screen";
}

TEST(DrawCaptions, OversizedPicturesStayInsideTheFrameBuffer) {
  struct Case {
    TailBlock caption;
    int last_row_drawn;  // of the caption
  } cases[] = {
      // 65,400 pixels from row 76: rows from screen row 205 on wrap to the window's start.
      {{300, 218, 1, 200}, 217},
      // 100,000 pixels: the stored count is the 16-bit product, 34,464, so 34 whole rows.
      {{1000, 100, 1, 200}, 33},
  };
  for (const Case& c : cases) {
    FakeTail fake;
    fake.caption_a = c.caption;
    Screen s(fake, kTitleBytes + kLogoBytes);
    Memory& mem = s.m->memory();
    // A marker just below the window and a copy of the 64 KB above it reveal writes that leave the
    // window at either end instead of wrapping inside it.
    mem.write8(Vga::kFrameBuffer - 1, 0x5A);
    std::vector<uint8_t> beyond(mem.at(0xB0000), mem.at(0xB0000) + 0x10000);
    DrawCaptionA(*s.m, *s.tail);
    EXPECT_EQ(mem.read8(Vga::kFrameBuffer - 1), 0x5A) << c.caption.width;
    EXPECT_TRUE(std::equal(beyond.begin(), beyond.end(), mem.at(0xB0000))) << c.caption.width;
    int column = 159 - c.caption.width / 2;
    // For the first caption, column 9 and row 76 + 217 = 293 give 93,769, which wraps to 28,233.
    // That spot also lies within caption row 12, so the wrapped row must have been written over
    // it. The second caption starts at column 159 - 500 = -341, and its row 33 lands at 34,539
    // without wrapping.
    uint32_t last = (320 * (76 + c.last_row_drawn) + column) & 0xFFFF;
    EXPECT_EQ(mem.read8(Vga::kFrameBuffer + last), c.caption.pixel(c.last_row_drawn, 0))
        << c.caption.width;
  }
}

}  // namespace
}  // namespace plovika::intro
