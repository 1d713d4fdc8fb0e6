// The data tail packer: the table's offsets, and refusals of what does not fit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/module_layout.h"
#include "formats/palette_ranges.h"
#include "formats/tail_layout.h"
#include "tools/packer/indexed_png.h"
#include "tools/packer/tail_builder.h"

namespace plovika::tools {
namespace {

// Tests two parts of the packer: build_tail, which joins the palette, pictures, end screen and
// module into one block of bytes, and the reader of indexed PNG files. The tail tests start from
// valid_inputs, which build_tail accepts, and change a few bytes or spoil one thing, so a refusal
// can have only that cause. The PNG tests write a good file, damage a copy of its bytes, put that
// in its place and compare the reader's error text. plain supplies the one-coloured pictures for
// the tail tests.
TailPicture plain(const std::string& name, int w, int h, uint8_t colour) {
  return {name, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, colour)};
}

TailInputs valid_inputs() {
  TailInputs in;
  // 256 entries of three components, each at 63, the highest value allowed.
  in.title_palette.assign(768, 63);
  // Each picture in the last entry of its run, which its range must allow.
  in.title = plain("title", 320, 192, formats::kTitleRun.last);
  in.logo = plain("logo", 246, 46, formats::kLogoRun.last);
  in.caption_a = plain("caption A", 282, 29, formats::kCaptionARun.last);
  in.caption_b = plain("caption B", 153, 11, formats::kCaptionBRun.last);
  // An 80 x 25 text screen of two bytes a cell takes 4000 bytes.
  in.end_screen.assign(4000, 0x20);
  in.module.assign(formats::kTailModuleBytes, 0);
  // The tag is the only content a module of zeros needs to be accepted here, and it must be
  // written after the assign, which would wipe it.
  std::copy_n(formats::kFourChannelTag, formats::kTagBytes,
              in.module.begin() + formats::kTagOffset);
  return in;
}

// A picture is stored as a 16-bit width, low byte first, a height byte and its pixels. The title
// thus starts at 768 and takes 3 + 320 * 192 = 61443 bytes, which puts the logo at 62211.
TEST(TailBuilder, FieldsLandAtTheirOffsets) {
  TailInputs in = valid_inputs();
  in.logo.pixels[0] = 190;
  in.end_screen[0] = 'E';
  std::vector<uint8_t> tail = build_tail(in);
  ASSERT_EQ(tail.size(), formats::kTailBytes);
  EXPECT_EQ(tail[767], 63);
  EXPECT_EQ(tail[768] | tail[769] << 8, 320);
  EXPECT_EQ(tail[770], 192);
  EXPECT_EQ(tail[62211] | tail[62212] << 8, 246);
  EXPECT_EQ(tail[62213], 46);
  EXPECT_EQ(tail[62214], 190);
  EXPECT_EQ(tail[73530] | tail[73531] << 8, 282);
  EXPECT_EQ(tail[81711] | tail[81712] << 8, 153);
  EXPECT_EQ(tail[81713], 11);
  EXPECT_EQ(tail[83397], 'E');
  EXPECT_EQ(std::string(tail.begin() + 87397 + 1080, tail.begin() + 87397 + 1084), "M.K.");
  size_t end = 0;
  // Each field must begin where the one before it ended, so a gap or an overlap fails at the
  // field's name, and the last end must equal the size of the whole tail.
  for (const TailField& f : tail_table()) {
    EXPECT_EQ(f.offset, end) << f.what;
    end = f.offset + f.size;
  }
  EXPECT_EQ(end, formats::kTailBytes);
}

// Each message is a fragment looked up in the exception's text. The positions in it follow from
// the index spoilt: pixel 321 of a picture 320 wide is (1, 1), and palette byte 5 is the last
// component of entry 1.
TEST(TailBuilder, RefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    void (*spoil)(TailInputs&);
    const char* message;
  } cases[] = {
      {"title too small", [](TailInputs& in) { in.title = plain("title", 320, 191, 0); },
       "title is 320 x 191, it must be 320 x 192"},
      {"logo wrong width", [](TailInputs& in) { in.logo = plain("logo", 245, 46, 0); },
       "logo is 245 x 46"},
      {"title colour beyond 31", [](TailInputs& in) { in.title.pixels[321] = 32; },
       "title: colour 32 at (1, 1)"},
      {"caption B outside its blues", [](TailInputs& in) { in.caption_b.pixels[0] = 195; },
       "caption B: colour 195"},
      {"palette component above 63", [](TailInputs& in) { in.title_palette[5] = 64; },
       "entry 1 has a component above 63"},
      {"end screen short", [](TailInputs& in) { in.end_screen.resize(3999); },
       "end screen is 3999 bytes"},
      {"module long", [](TailInputs& in) { in.module.push_back(0); }, "module is 99305 bytes"},
      {"module tag", [](TailInputs& in) { in.module[formats::kTagOffset] = 'X'; },
       "\"M.K.\" signature"},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so that one case's damage does not carry over to the next.
    TailInputs in = valid_inputs();
    c.spoil(in);
    try {
      build_tail(in);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

// The ends are checked apart from the round trip because a plain shift by two bits would survive
// the trip as well, but turn 63 into 252 instead of 255.
TEST(IndexedPng, DacComponentsSurviveTheRoundTrip) {
  for (int v = 0; v < 64; ++v) EXPECT_EQ(dac8_to_6(dac6_to_8(static_cast<uint8_t>(v))), v);
  EXPECT_EQ(dac6_to_8(63), 255);
  EXPECT_EQ(dac6_to_8(0), 0);
}

// A small indexed picture written to a folder of the test's own, and its file's bytes.
class PngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name over the X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/plovika-png-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/picture.png";
    IndexedPicture p{40, 30, std::vector<uint8_t>(40 * 30), {}};
    // The remainder keeps the pixels within 0 to 6, matching the seven palette entries written
    // below.
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 37 % 7);
    for (int i = 0; i < 3 * 7; ++i) p.palette.push_back(static_cast<uint8_t>(i * 11));
    write_indexed_png(path_, p);
    std::ifstream in(path_, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Truncating matters when the new bytes are fewer: without it the old end of the file could
  // remain behind the cut.
  void rewrite(const std::vector<uint8_t>& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Returns an empty string when the file is read without an error, which then fails the
  // comparison with the expected message.
  std::string read_error() {
    try {
      read_indexed_png(path_);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  }

  std::string dir_, path_;
  std::vector<uint8_t> bytes_;
};

// The CRC that PNG puts behind each chunk, worked out bit by bit. 0u - (crc & 1) is all ones when
// the lowest bit is set and zero otherwise, so the polynomial is applied only for a set bit.
uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320 & (0u - (crc & 1)));
  }
  return ~crc;
}

// Overwrites four bytes in place, highest first as PNG stores its numbers: 100000 becomes 00 01 86
// A0. The vector must already reach to at + 4.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A file cut inside its pixel data, or with its data corrupt, is refused by name, and the
// reader's buffers are freed on the way out (the sanitizer build sees any left behind).
TEST_F(PngFile, CutOrCorruptPixelDataIsRefused) {
  // Reading the untouched file first shows that the later refusals come from the damage.
  IndexedPicture whole = read_indexed_png(path_);
  EXPECT_EQ(whole.width, 40);
  EXPECT_EQ(whole.palette.size(), 21u);
  const size_t idat = std::string(bytes_.begin(), bytes_.end()).find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // idat is where the chunk's type begins and its data starts four bytes on, so keeping ten bytes
  // from there leaves six bytes of data.
  rewrite(std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<long>(idat) + 10));
  EXPECT_EQ(read_error(), path_ + ": not a readable PNG");
  std::vector<uint8_t> corrupt = bytes_;
  corrupt[idat + 4] ^= 0xFF;  // the compressed stream's header
  rewrite(corrupt);
  EXPECT_EQ(read_error(), path_ + ": not a readable PNG");
}

// A header may claim any size up to a million pixels square; the reader refuses one larger
// than it takes before making room for it.
TEST_F(PngFile, PictureLargerThanTheLimitIsRefusedBeforeItsPixelsAreRead) {
  std::vector<uint8_t> big = bytes_;
  constexpr size_t kIhdrData = 16;  // the signature, the chunk's length and its type
  put32(big, kIhdrData, 100000);
  put32(big, kIhdrData + 4, 100000);
  // The CRC covers the 4 bytes of the type and the 13 of the data, and is stored right behind
  // them. It is worked out after both sizes are in place, since a stale one could have the file
  // refused as damaged and not for its size.
  put32(big, kIhdrData + 13, crc32(&big[kIhdrData - 4], 17));
  rewrite(big);
  EXPECT_EQ(read_error(), path_ + ": 100000 x 100000 is larger than any picture this reads (" +
                              std::to_string(kMaxPixels) + " pixels at most)");
}

}  // namespace
}  // namespace plovika::tools
