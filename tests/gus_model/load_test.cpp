// The model's load: tags and channel counts, shared tracks, sample fields, card addresses
// for either upload method, and the loads that fail.
#include <gtest/gtest.h>

#include "tests/gus_model/model_rig.h"
#include "tests/gus_model/model_song.h"

namespace plovika::gus_model {
namespace {

std::optional<ModelSong> load(const test::ModuleWriter& w, bool dma = true) {
  std::vector<uint8_t> bytes = w.bytes();
  return load_model_song(bytes, dma);
}

TEST(Load, TagsGiveFourSixOrEightChannels) {
  struct Case {
    const char* tag;
    int channels;
  };
  for (Case c :
       {Case{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"FLT8", 8}, {"OCTA", 8}}) {
    test::ModuleWriter w(c.tag, c.channels);
    w.cell(0, 5, c.channels - 1) = {428, 1, 0, 0};
    auto song = load(w);
    ASSERT_TRUE(song) << c.tag;
    EXPECT_EQ(song->channel_count, c.channels);
    // The last channel's column differs from the empty ones, which share track 0.
    EXPECT_EQ(song->tracks.size(), 2u) << c.tag;
    EXPECT_EQ(song->order[c.channels - 1][0], 1);
    EXPECT_EQ(song->order[0][0], 0);
  }
  EXPECT_FALSE(load(test::ModuleWriter("5CHN", 5)));
}

TEST(Load, CellsAreKeptAsStored) {
  test::ModuleWriter w;
  w.cell(0, 3, 2) = {0x1AC, 0x1F, 0xE, 0xD2};
  auto song = load(w);
  ASSERT_TRUE(song);
  const Track& t = song->tracks[song->order[2][0]];
  EXPECT_EQ(t[12], 0x11);  // sample bits 7..4 and period bits 11..8
  EXPECT_EQ(t[13], 0xAC);
  EXPECT_EQ(t[14], 0xFE);
  EXPECT_EQ(t[15], 0xD2);
}

TEST(Load, IdenticalColumnsAnywhereShareATrack) {
  test::ModuleWriter w;
  w.orders[0] = 0;
  w.orders[1] = 1;
  w.orders[5] = 1;  // beyond the song length, still filled
  w.song_length = 2;
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  w.cell(1, 0, 3) = {428, 1, 0, 0};
  w.cell(1, 0, 1) = {214, 1, 0, 0};
  auto song = load(w);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->tracks.size(), 3u);  // empty, the 428 column, the 214 column
  EXPECT_EQ(song->order[0][0], song->order[3][1]);
  EXPECT_EQ(song->order[1][5], song->order[1][1]);
  EXPECT_NE(song->order[1][1], song->order[0][1]);
}

TEST(Load, SampleFieldsAndCardAddresses) {
  test::ModuleWriter w;
  w.sample(1) = {.words = 500, .finetune = 0x1F, .volume = 80};  // 1,000 bytes
  w.sample(2) = {.words = 1};                                    // empty
  w.sample(3) = {.words = 16, .loop_start_words = 2, .loop_length_words = 8};
  auto dma = load(w, true);
  auto pio = load(w, false);
  ASSERT_TRUE(dma && pio);
  EXPECT_EQ(dma->samples[0].length, 1000);
  EXPECT_EQ(dma->samples[0].volume, 64);
  EXPECT_EQ(dma->samples[0].finetune, 15);
  EXPECT_EQ(dma->samples[1].length, 0);
  EXPECT_EQ(dma->samples[1].card_address, 0u);
  EXPECT_EQ(dma->samples[2].loop_start, 4);
  EXPECT_EQ(dma->samples[2].loop_length, 16);
  // 1,002 bytes by DMA and 1,001 by programmed I/O both round up to 1,024.
  EXPECT_EQ(dma->samples[2].card_address, 1024u);
  EXPECT_EQ(pio->samples[2].card_address, 1024u);
  EXPECT_EQ(dma->next_card_address, 1024u + 32 + 2);
  EXPECT_EQ(pio->next_card_address, 1024u + 32 + 1);
}

TEST(Load, ALengthPastSixteenBitsOfBytesKeepsTheFirst65534) {
  test::ModuleWriter w;
  w.sample(1) = {.words = 40000};
  w.sample(2) = {.words = 10};
  auto song = load(w);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->samples[0].length, 65534);
  EXPECT_EQ(song->samples[1].card_address, 65536u);  // 65,534 bytes and two copies, by DMA
}

TEST(Load, ShortOrUnplayableFilesFail) {
  test::ModuleWriter w;
  w.orders[0] = 1;  // two patterns
  w.set_pattern_count(2);
  std::vector<uint8_t> whole = w.bytes();
  EXPECT_TRUE(load_model_song(whole, true));
  std::vector<uint8_t> one_pattern(whole.begin(), whole.begin() + 1084 + 1024);
  EXPECT_FALSE(load_model_song(one_pattern, true));
  std::vector<uint8_t> header(whole.begin(), whole.begin() + 1000);
  EXPECT_FALSE(load_model_song(header, true));

  test::ModuleWriter far;
  far.orders[100] = 200;  // past the 128 positions
  EXPECT_FALSE(load(far));

  test::ModuleWriter full;  // 65 patterns of 4 different columns: 260 tracks
  for (int p = 0; p < 65; ++p) {
    full.orders[p] = static_cast<uint8_t>(p);
    for (int k = 0; k < 4; ++k)
      full.cell(p, 0, k) = {static_cast<uint16_t>(100 + 4 * p + k), 0, 0, 0};
  }
  EXPECT_FALSE(load(full));
}

}  // namespace
}  // namespace plovika::gus_model
