#include "intro/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "formats/tail_layout.h"
#include "intro/palette.h"
#include "intro/retrace.h"
#include "intro/video_memory.h"

namespace plovika::intro {

namespace {
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint8_t kReleaseBit = 0x80;
constexpr int kTitleTopRow = 2;
constexpr uint16_t kTitleWidth = kScreenWidth;  // the stored width is never used
static_assert(kTitleWidth == formats::kTitleSize.width);
static_assert(kPaletteBytes == formats::kTitlePaletteBytes);
constexpr int kFallSteps = 15;  // entries 0 to 15 fall, 16 to 40 climb
constexpr int kClimbSteps = 25;
constexpr int kDoubleWaitSteps = 10;  // the first positions stay for two retraces
constexpr int kCaptionARow = 76;
constexpr int kCaptionBRow = 15;

int centred_column(uint16_t width) { return 159 - width / 2; }

// Writes `count` bytes (colour 0 when `src` is null) at `offset` of the frame buffer; the
// offset runs on from 0 past the window's end.
void frame_write(Machine& m, uint32_t offset, const uint8_t* src, size_t count) {
  uint8_t* frame = frame_buffer(m);
  while (count > 0) {
    offset &= kFrameBufferSize - 1;
    size_t n = std::min<size_t>(count, kFrameBufferSize - offset);
    if (src) {
      std::memcpy(frame + offset, src, n);
      src += n;
    } else {
      std::memset(frame + offset, 0, n);
    }
    offset += static_cast<uint32_t>(n);
    count -= n;
  }
}

// Rows of `width` bytes taken from `pixels` (or colour 0) while the pixels last.
void write_rows(Machine& m, int row, int column, uint16_t width, uint8_t height,
                const uint8_t* pixels, size_t count) {
  for (size_t n = 0; n < height; ++n) {
    size_t start = n * width;
    if (start >= count) break;
    auto offset = static_cast<uint32_t>((row + static_cast<int>(n)) * kScreenWidth + column);
    frame_write(m, offset, pixels ? pixels + start : nullptr,
                std::min<size_t>(width, count - start));
  }
}

// One field of the tail in blocks the stream can take.
void read_block(TailStream& tail, uint8_t* dst, size_t count) {
  while (count > 0) {
    auto n = static_cast<uint16_t>(std::min<size_t>(count, 0xFFFF));
    tail.read(dst, n);
    dst += n;
    count -= n;
  }
}

void wait_for_key_press(Machine& m) {
  // A key held down from before must be let go first; a released one lets the next press end
  // the wait at once.
  while (!(m.in8(kKeyboardData) & kReleaseBit)) {
  }
  while (m.in8(kKeyboardData) & kReleaseBit) {
  }
}

void draw_caption(Machine& m, TailStream& tail, int row) {
  TailPicture caption = read_tail_picture(tail);
  draw_picture(m, caption, row, centred_column(caption.width));
}
}  // namespace

TailPicture read_tail_picture(TailStream& tail) {
  TailPicture picture;
  uint8_t width[2];
  tail.read(width, 2);
  picture.width = static_cast<uint16_t>(width[0] | width[1] << 8);
  picture.height = tail.read_byte();
  picture.pixels.resize(static_cast<uint16_t>(picture.width * picture.height));
  read_block(tail, picture.pixels.data(), picture.pixels.size());
  return picture;
}

void draw_picture(Machine& m, const TailPicture& picture, int row, int column) {
  write_rows(m, row, column, picture.width, picture.height, picture.pixels.data(),
             picture.pixels.size());
}

void clear_picture(Machine& m, const TailPicture& picture, int row, int column) {
  write_rows(m, row, column, picture.width, picture.height, nullptr, picture.pixels.size());
}

void ShowTitlePicture(Machine& m, TailStream& tail) {
  Palette title_palette;
  tail.read(title_palette.data(), kPaletteBytes);
  BlackPalette(m);
  // The header's three bytes go through one variable: only the last, the height, is kept.
  uint8_t height = 0;
  for (int i = 0; i < 3; ++i) height = tail.read_byte();
  TailPicture title{kTitleWidth, height, std::vector<uint8_t>(size_t{kTitleWidth} * height)};
  read_block(tail, title.pixels.data(), title.pixels.size());
  draw_picture(m, title, kTitleTopRow, 0);
  FadeIn(m, title_palette);
  wait_for_key_press(m);
  FlashToWhite(m, 0, 55);
  FadeOut(m);
  clear_picture(m, title, kTitleTopRow, 0);
}

DropTable build_drop_table(uint8_t height) {
  DropTable table{};
  int floor_row = 199 - height;  // the logo's bottom line on row 198
  for (int k = kFallSteps; k >= 0; --k) {
    double drop = (398 - 2 * height) * std::sin(k * std::numbers::pi / 90);
    table[kFallSteps - k] = static_cast<uint8_t>(floor_row - std::lround(drop));
  }
  for (int k = 1; k <= kClimbSteps; ++k) {
    double rise = (169 - height) * std::sin(k * std::numbers::pi / 50);
    table[kFallSteps + k] = static_cast<uint8_t>(floor_row - std::lround(rise));
  }
  return table;
}

void DropLogo(Machine& m, TailStream& tail) {
  TailPicture logo = read_tail_picture(tail);
  DropTable rows = build_drop_table(logo.height);
  int column = centred_column(logo.width);
  for (int k = 0; k < kDropSteps; ++k) {
    draw_picture(m, logo, rows[k], column);
    WaitRetrace(m);
    if (k < kDoubleWaitSteps) WaitRetrace(m);
    if (k < kDropSteps - 1) clear_picture(m, logo, rows[k], column);
  }
}

void DrawCaptionA(Machine& m, TailStream& tail) { draw_caption(m, tail, kCaptionARow); }
void DrawCaptionB(Machine& m, TailStream& tail) { draw_caption(m, tail, kCaptionBRow); }

}  // namespace plovika::intro
