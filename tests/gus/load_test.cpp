// GusLoad against the emulated card: where samples land in card memory by programmed I/O and
// by DMA, empty and one-word samples, the tags and their channel counts, header values, shared
// tracks with cells kept as stored, files that end early, and the blocks a load holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/module_writer.h"
#include "platform/dos.h"
#include "sound/gus/gus_load.h"
#include "tests/gus/card_rig.h"

namespace plovika {
namespace {

using gustest::CardRig;
using test::ModuleWriter;
using test::TempModule;

// `n` bytes counting up from `first`, never 0.
std::vector<uint8_t> data(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(1 + (first + i) % 255);
  return v;
}

std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

// A module file in a folder of its own, a machine with the card whose DOS sees that folder,
// and the song the loader fills.
struct LoadRig {
  LoadRig(const std::vector<uint8_t>& bytes, uint16_t dma) : file(bytes), rig(dma, file.config()) {}
  LoadRig(const ModuleWriter& w, uint16_t dma) : LoadRig(w.bytes(), dma) {}

  bool load() { return GusLoad(rig.card, song, file.name(), file.offset()); }
  // Puts another file beside the first, for a second load.
  void add_file(const char* name, const std::vector<uint8_t>& bytes) const {
    std::FILE* f = std::fopen((file.dir() + "/" + name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const GusSample& sample(int n) const { return song.samples[n - 1]; }
  size_t blocks() { return rig.m.memory().blocks_in_use(); }

  TempModule file;
  CardRig rig;
  GusSong song;
};

TEST(GusLoad, PlacesEachSampleOnAMultipleOf32AfterThePreviousOnesCopies) {
  ModuleWriter w;
  w.sample(1) = {.words = 500, .data = data(1000, 0)};
  w.sample(2) = {.words = 0};
  w.sample(3) = {.words = 100, .data = data(200, 50)};
  // One word means an empty sample, but its two bytes are in the file.
  w.sample(4) = {.words = 1, .data = {0xEE, 0xEE}};
  w.sample(5) = {.words = 17, .data = data(34, 90)};
  struct Case {
    uint16_t dma;
    int copies;
    uint32_t fifth;  // where sample 5 goes
  };
  // 1,024 + 200 + the copies, rounded up to 32.
  const Case cases[] = {{0, 1, 1248}, {1, 2, 1248}, {5, 2, 1248}, {2, 1, 1248}};
  for (const Case& c : cases) {
    SCOPED_TRACE("dma " + std::to_string(c.dma));
    LoadRig r(w, c.dma);
    ASSERT_TRUE(r.load());
    const struct {
      int number;
      uint32_t address;
      std::vector<uint8_t> data;
    } placed[] = {{1, 0, data(1000, 0)}, {3, 1024, data(200, 50)}, {5, c.fifth, data(34, 90)}};
    for (const auto& p : placed) {
      EXPECT_EQ(r.sample(p.number).card_address, p.address) << "sample " << p.number;
      std::vector<uint8_t> expected = p.data;
      expected.insert(expected.end(), c.copies, p.data.back());
      expected.push_back(0);  // nothing behind the copies
      EXPECT_EQ(r.rig.card_memory(p.address, static_cast<uint32_t>(expected.size())), expected)
          << "sample " << p.number;
    }
    for (int empty : {2, 4}) {
      EXPECT_EQ(r.sample(empty).card_address, 0u);
      EXPECT_EQ(r.sample(empty).length, 0u);
    }
    EXPECT_EQ(r.song.next_card_address, c.fifth + 34 + c.copies);
    EXPECT_EQ(r.blocks(), 1u);  // the track store alone
  }
}

TEST(GusLoad, AnEmptyFirstSampleUploadsNothingAndTheNextGoesAtZero) {
  ModuleWriter w;
  w.sample(2) = {.words = 4, .data = data(8, 7)};
  for (uint16_t dma : {uint16_t{0}, uint16_t{5}}) {
    LoadRig r(w, dma);
    ASSERT_TRUE(r.load());
    EXPECT_EQ(r.sample(1).card_address, 0u);
    EXPECT_EQ(r.sample(2).card_address, 0u);
    // Programmed I/O writes one byte per sample byte and copy; nothing for the empty ones.
    if (dma == 0) {
      EXPECT_EQ(r.rig.writes_at(0x107).size(), 9u);
    }
    EXPECT_EQ(r.rig.card_memory(0, 8), data(8, 7));
  }
}

TEST(GusLoad, TagsGiveTheirChannelCountsAndOthersFail) {
  const struct {
    const char* tag;
    int channels;  // 0: the load fails
  } cases[] = {{"M.K.", 4}, {"M!K!", 4},  {"FLT4", 4},  {"4CHN", 4},  {"1CHN", 1}, {"6CHN", 6},
               {"9CHN", 9}, {"8CHN", 8},  {"FLT8", 8},  {"OCTA", 8},  {"CD81", 8}, {"TDZ1", 1},
               {"TDZ3", 3}, {"10CH", 10}, {"16CH", 16}, {"32CH", 32}, {"0CHN", 0}, {"TDZ5", 0},
               {"09CH", 0}, {"33CH", 0},  {"m.k.", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    ModuleWriter w(c.tag, c.channels == 0 ? 4 : c.channels);
    LoadRig r(w, 5);
    EXPECT_EQ(r.load(), c.channels != 0);
    if (c.channels == 0) continue;
    EXPECT_EQ(r.song.channel_count, c.channels);
    EXPECT_EQ(r.song.pattern_size, 256 * c.channels);
  }
}

TEST(GusLoad, SixChannelsLeaveTrackZeroForChannelsSevenAndEight) {
  ModuleWriter w("6CHN", 6);
  w.song_length = 2;
  w.orders[1] = 1;
  w.orders[5] = 1;
  for (int k = 0; k < 6; ++k) w.cell(1, 0, k) = {static_cast<uint16_t>(300 + k), 1, 0, 0};
  LoadRig r(w, 5);
  ASSERT_TRUE(r.load());
  EXPECT_EQ(r.song.track_count, 7);  // the empty column, then six different ones
  for (int position : {1, 5}) {
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.song.order[k][position], 1 + k);
    EXPECT_EQ(r.song.order[6][position], 0);
    EXPECT_EQ(r.song.order[7][position], 0);
  }
}

TEST(GusLoad, KeepsHeaderValuesWithinWhatThePlayerCanUse) {
  struct Case {
    test::SampleSpec spec;
    GusSample expected;  // card address aside
  };
  const Case cases[] = {
      {{.words = 100, .finetune = 7, .volume = 40, .loop_start_words = 10, .loop_length_words = 20},
       {.length = 200, .volume = 40, .finetune = 7, .loop_start = 20, .loop_length = 40}},
      {{.words = 100, .volume = 80}, {.length = 200, .volume = 64}},
      {{.words = 100, .finetune = 0x1F, .volume = 255},
       {.length = 200, .volume = 64, .finetune = 15}},
      // Loops stay as the file gives them, even past the sample's end.
      {{.words = 100, .loop_start_words = 90, .loop_length_words = 50},
       {.length = 200, .volume = 64, .loop_start = 180, .loop_length = 100}},
      // The longest sample a 16-bit byte count holds; the word beyond is skipped.
      {{.words = 32768, .volume = 1}, {.length = 65534, .volume = 1}},
  };
  for (const Case& c : cases) {
    ModuleWriter w;
    w.sample(1) = c.spec;
    w.sample(2) = {.words = 2, .data = {9, 8, 7, 6}};
    w.restart = 5;
    LoadRig r(w, 5);
    ASSERT_TRUE(r.load());
    GusSample got = r.sample(1);
    got.card_address = 0;
    EXPECT_EQ(got.length, c.expected.length);
    EXPECT_EQ(got.volume, c.expected.volume);
    EXPECT_EQ(got.finetune, c.expected.finetune);
    EXPECT_EQ(got.loop_start, c.expected.loop_start);
    EXPECT_EQ(got.loop_length, c.expected.loop_length);
    // The next sample's data still come from the right place in the file.
    EXPECT_EQ(r.rig.card_memory(r.sample(2).card_address, 4), (std::vector<uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(r.song.restart_position, 0);
  }
}

TEST(GusLoad, IdenticalColumnsAnywhereShareOneTrackWithTheirCellsAsStored) {
  ModuleWriter w;
  w.song_length = 3;
  w.orders[1] = 1;
  w.orders[2] = 0;
  w.cell(0, 0, 0) = {428, 1, 3, 0x12};
  w.cell(0, 0, 2) = {428, 1, 3, 0x12};  // the same column as channel 1
  w.cell(1, 5, 3) = {428, 1, 3, 0x12};  // another column
  w.cell(1, 0, 1) = {428, 1, 3, 0x12};  // channel 1 of pattern 0 again
  LoadRig r(w, 5);
  ASSERT_TRUE(r.load());
  // Track 0 the column with the cell at row 0, 1 the empty one, 2 the column with row 5.
  EXPECT_EQ(r.song.track_count, 3);
  const uint8_t pattern0[] = {0, 1, 0, 1};
  const uint8_t pattern1[] = {1, 0, 1, 2};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.song.order[k][0], pattern0[k]);
    EXPECT_EQ(r.song.order[k][2], pattern0[k]);
    EXPECT_EQ(r.song.order[k][1], pattern1[k]);
  }
  // The cell's four bytes as the file holds them: the period is not turned into a note.
  const uint8_t* track = r.rig.m.memory().at(r.song.track_segment, 0);
  EXPECT_EQ(std::vector<uint8_t>(track, track + 4), (std::vector<uint8_t>{0x01, 0xAC, 0x13, 0x12}));
  const uint8_t* row5 = r.rig.m.memory().at(r.song.track_segment, 2 * 256 + 5 * 4);
  EXPECT_EQ(std::vector<uint8_t>(row5, row5 + 4), (std::vector<uint8_t>{0x01, 0xAC, 0x13, 0x12}));
}

TEST(GusLoad, AFileEndingInsideTheSampleDataUploadsZerosForTheMissingBytes) {
  ModuleWriter w;
  w.sample(1) = {.words = 500, .data = data(1000, 0)};
  w.sample(2) = {.words = 50, .data = data(100, 3)};
  std::vector<uint8_t> bytes = w.bytes();
  bytes.resize(bytes.size() - 100 - 600);  // 400 bytes of sample 1
  ModuleWriter loud;
  loud.sample(1) = {.words = 600, .data = std::vector<uint8_t>(1200, 0xAA)};
  for (uint16_t dma : {uint16_t{0}, uint16_t{5}}) {
    SCOPED_TRACE("dma " + std::to_string(dma));
    LoadRig r(bytes, dma);
    // A load before leaves its data in the staging buffer, which the short file must not show.
    r.add_file("LOUD.MOD", loud.bytes());
    const auto loud_size = static_cast<int32_t>(loud.bytes().size());
    ASSERT_TRUE(GusLoad(r.rig.card, r.song, "LOUD.MOD", -loud_size));
    ASSERT_TRUE(r.load());
    std::vector<uint8_t> first = data(400, 0);
    first.resize(1000 + (dma == 0 ? 1 : 2), 0);
    EXPECT_EQ(r.rig.card_memory(0, static_cast<uint32_t>(first.size())), first);
    EXPECT_EQ(r.sample(2).card_address, 1024u);
    EXPECT_EQ(r.rig.card_memory(1024, 100), zeros(100));
    EXPECT_EQ(r.blocks(), 1u);
  }
}

TEST(GusLoad, AFileEndingBeforeTheSampleDataFailsUploadsNothingAndKeepsItsBlocks) {
  ModuleWriter w;
  w.sample(1) = {.words = 500};
  w.song_length = 2;
  w.orders[1] = 1;
  const std::vector<uint8_t> whole = w.bytes();
  // In sample 1's loop fields, in sample names, in the order table, in the tag, in pattern 1.
  for (size_t cut : {47, 100, 500, 1000, 1082, 1084 + 1024 + 300}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    LoadRig r(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)), 5);
    EXPECT_FALSE(r.load());
    EXPECT_FALSE(r.song.loaded);
    for (const PortAccess& a : r.rig.log) EXPECT_LT(a.port, gustest::kPort) << "card touched";
    EXPECT_EQ(r.blocks(), 2u);  // the track store and the pattern buffer, until released
    EXPECT_EQ(r.rig.m.dos().open_files(), 0u);
    gus_release_blocks(r.rig.m.dos(), r.song);
    EXPECT_EQ(r.blocks(), 0u);
    EXPECT_EQ(r.song.track_segment, 0);
  }
}

TEST(GusLoad, RefusesWhatItCannotHoldWithoutWritingPastItsBlocks) {
  // 64 patterns of four different columns: 256 tracks, the store's size, and one more.
  auto distinct = [](int patterns) {
    ModuleWriter w;
    w.song_length = 1;
    w.orders[0] = static_cast<uint8_t>(patterns - 1);
    for (int p = 0; p < patterns; ++p) {
      for (int k = 0; k < 4; ++k) {
        w.cell(p, 0, k) = {static_cast<uint16_t>(100 + 4 * p + k), 0, 0, 0};
      }
    }
    return w;
  };
  ModuleWriter high_entry;
  high_entry.orders[7] = 128;
  high_entry.set_pattern_count(129);
  const struct {
    const char* what;
    ModuleWriter w;
    bool loads;
    int tracks;
  } cases[] = {{"256 tracks", distinct(64), true, 256},
               {"257 tracks", distinct(65), false, 256},
               {"order entry 128", high_entry, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadRig r(c.w, 5);
    EXPECT_EQ(r.load(), c.loads);
    EXPECT_EQ(r.song.track_count, c.tracks);
    if (!c.loads) {
      EXPECT_EQ(r.song.next_card_address, 0u);
    }
  }
}

TEST(GusLoad, ASecondLoadReleasesTheFirstLoadsBlocks) {
  ModuleWriter w;
  w.sample(1) = {.words = 10};
  LoadRig r(w, 5);
  ASSERT_TRUE(r.load());
  const size_t after_one = r.blocks();
  const uint16_t store = r.song.track_segment;
  ASSERT_TRUE(r.load());
  EXPECT_EQ(r.blocks(), after_one);
  EXPECT_EQ(r.song.track_segment, store);
  gus_release_blocks(r.rig.m.dos(), r.song);
  EXPECT_EQ(r.blocks(), 0u);
}

TEST(GusLoad, AMissingFileReservesNothingAndLeavesTheCardAlone) {
  LoadRig r(ModuleWriter(), 5);
  EXPECT_FALSE(GusLoad(r.rig.card, r.song, "NONE.MOD", -100));
  EXPECT_FALSE(GusLoad(r.rig.card, r.song, r.file.name(), -1000000));  // before the file's start
  EXPECT_EQ(r.blocks(), 0u);
  EXPECT_TRUE(r.rig.log.empty());
  EXPECT_EQ(r.rig.m.dos().open_files(), 0u);
}

TEST(GusLoad, ASampleThatDoesNotFitInCardMemoryStaysEmpty) {
  // Sample 1 ends 32 bytes short of 64 KB, fifteen more of 65,534 bytes each take 64 KB with
  // their copies: 32 bytes of card memory are left.
  ModuleWriter w;
  w.sample(1) = {.words = 32751, .data = {1}};
  for (int s = 2; s <= 16; ++s) w.sample(s) = {.words = 32767, .data = {static_cast<uint8_t>(s)}};
  w.sample(17) = {.words = 16, .data = data(32, 0)};  // 32 bytes and two copies do not fit
  w.sample(18) = {.words = 15, .data = data(30, 9)};  // 30 bytes and two copies do
  LoadRig r(w, 5);
  ASSERT_TRUE(r.load());
  const uint32_t last = kGusCardMemory - 32;
  EXPECT_EQ(r.sample(16).card_address, last - 65536);
  EXPECT_EQ(r.sample(17).length, 0u);
  EXPECT_EQ(r.sample(17).card_address, 0u);
  EXPECT_EQ(r.sample(18).card_address, last);
  std::vector<uint8_t> eighteen = data(30, 9);
  eighteen.insert(eighteen.end(), 2, eighteen.back());
  EXPECT_EQ(r.rig.card_memory(last, 32), eighteen);
  EXPECT_EQ(r.song.next_card_address, kGusCardMemory);
  // Card addresses wrap at 1 MiB: nothing landed on sample 1.
  EXPECT_EQ(r.rig.card_memory(0, 2), (std::vector<uint8_t>{1, 1}));
}

}  // namespace
}  // namespace plovika
