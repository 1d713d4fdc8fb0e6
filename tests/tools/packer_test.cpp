// The data tail packer: the table's offsets, and refusals of what does not fit.
#include <gtest/gtest.h>

#include <string>

#include "formats/module_layout.h"
#include "formats/palette_ranges.h"
#include "formats/tail_layout.h"
#include "tools/packer/indexed_png.h"
#include "tools/packer/tail_builder.h"

namespace plovika::tools {
namespace {

TailPicture plain(const std::string& name, int w, int h, uint8_t colour) {
  return {name, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, colour)};
}

TailInputs valid_inputs() {
  TailInputs in;
  in.title_palette.assign(768, 63);
  // Each picture in the last entry of its run, which its range must allow.
  in.title = plain("title", 320, 192, formats::kTitleRun.last);
  in.logo = plain("logo", 246, 46, formats::kLogoRun.last);
  in.caption_a = plain("caption A", 282, 29, formats::kCaptionARun.last);
  in.caption_b = plain("caption B", 153, 11, formats::kCaptionBRun.last);
  in.end_screen.assign(4000, 0x20);
  in.module.assign(formats::kTailModuleBytes, 0);
  std::copy_n(formats::kFourChannelTag, formats::kTagBytes,
              in.module.begin() + formats::kTagOffset);
  return in;
}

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
  for (const TailField& f : tail_table()) {
    EXPECT_EQ(f.offset, end) << f.what;
    end = f.offset + f.size;
  }
  EXPECT_EQ(end, formats::kTailBytes);
}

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
      {"module tag", [](TailInputs& in) { in.module[formats::kTagOffset] = 'X'; }, "\"M.K.\" signature"},
  };
  for (const Case& c : cases) {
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

TEST(IndexedPng, DacComponentsSurviveTheRoundTrip) {
  for (int v = 0; v < 64; ++v) EXPECT_EQ(dac8_to_6(dac6_to_8(static_cast<uint8_t>(v))), v);
  EXPECT_EQ(dac6_to_8(63), 255);
  EXPECT_EQ(dac6_to_8(0), 0);
}

}  // namespace
}  // namespace plovika::tools
