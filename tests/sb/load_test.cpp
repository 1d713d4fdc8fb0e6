// Loading a module into song data: patterns into shared tracks, notes into codes, samples into
// their store, and the memory blocks reserved and released around it.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/sb/sequencer_fixture.h"

namespace plovika::test {
namespace {

struct Loaded {
  explicit Loaded(const ModuleWriter& w) : file(w), machine(file.config()), engine(machine) {
    ok = SbLoad(engine, file.name(), file.offset());
  }
  explicit Loaded(const std::vector<uint8_t>& bytes, int32_t offset)
      : file(bytes), machine(file.config()), engine(machine) {
    ok = SbLoad(engine, file.name(), offset);
  }
  StoredCell cell(int channel, int order, int row) {
    return read_cell(machine.memory(), engine.song, engine.song.order[channel][order], row);
  }
  const uint8_t* sample_data(int s) {
    return machine.memory().at(linear(sample_segment(engine.song, s), 0));
  }
  TempModule file;
  Machine machine;
  SbSequencer engine;
  bool ok = false;
};

// One column per pattern and channel that no other column equals.
void distinct_columns(ModuleWriter& w, int patterns) {
  for (int p = 0; p < patterns; ++p) {
    for (int k = 0; k < 4; ++k) w.cell(p, 0, k) = {static_cast<uint16_t>(100 + 4 * p + k), 0, 3, 0};
  }
}

TEST(SbLoad, TheLargestOrderEntryDecidesThePatternCount) {
  ModuleWriter w;
  w.orders[5] = 40;  // beyond the song length, still counted
  distinct_columns(w, 41);
  Loaded all(w);
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.engine.song.track_count, 41 * 4);  // unplayed patterns add tracks too
  EXPECT_EQ(all.engine.song.order[1][5], 40 * 4 + 1);

  w.set_pattern_count(40);  // the file lacks pattern 40
  Loaded short_of_one(w);
  EXPECT_FALSE(short_of_one.ok);
  EXPECT_EQ(short_of_one.machine.dos().open_files(), 0u);
}

TEST(SbLoad, IdenticalColumnsShareOneTrack) {
  ModuleWriter w;
  w.song_length = 2;
  w.orders[1] = 1;
  Cell a{428, 1, 0, 0};
  w.cell(0, 3, 0) = a;
  w.cell(0, 3, 2) = a;  // same column, same pattern
  w.cell(0, 9, 1) = {404, 2, 0, 0};
  w.cell(1, 3, 3) = a;  // same column, later pattern, other channel
  Loaded l(w);
  ASSERT_TRUE(l.ok);
  const SongData& s = l.engine.song;
  EXPECT_EQ(s.track_count, 3);  // column a, the 404 column, the empty column
  EXPECT_EQ(s.order[0][0], s.order[2][0]);
  EXPECT_EQ(s.order[3][1], s.order[0][0]);
  EXPECT_EQ(s.order[3][0], s.order[0][1]);  // empty columns everywhere are one track
  EXPECT_NE(s.order[1][0], s.order[0][0]);
  for (int k = 4; k < 8; ++k) EXPECT_EQ(s.order[k][0], 0) << k;
  EXPECT_EQ(l.machine.memory().block_size(s.track_segment), 3 * 16);  // shrunk to fit
}

TEST(SbLoad, TheTrackStoreHoldsExactly256Tracks) {
  ModuleWriter w;
  w.orders[0] = 63;
  distinct_columns(w, 64);
  Loaded full(w);
  EXPECT_TRUE(full.ok);
  EXPECT_EQ(full.engine.song.track_count, 256);

  w.orders[0] = 64;
  w.cell(64, 0, 0) = {999, 0, 3, 0};  // a 257th column; the other three repeat earlier ones
  for (int k = 1; k < 4; ++k) w.cell(64, 0, k) = w.cell(0, 0, k);
  Loaded over(w);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.engine.song.track_count, 256);
}

TEST(SbLoad, PeriodsBecomeNoteCodesExceptForTonePortamento) {
  struct Case {
    uint16_t period;
    uint8_t effect;
    uint16_t note;
  } cases[] = {
      {428, 3, 428}, {428, 5, 428}, {428, 4, 25}, {450, 0, 25}, {856, 0, 1},
      {1000, 0, 1},  {55, 0, 97},   {0, 0, 0},    {0, 3, 0},    {4095, 15, 1},
  };
  ModuleWriter w;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    w.cell(0, i, 1) = {cases[i].period, 0x1F, cases[i].effect, 0xA5};
  }
  Loaded l(w);
  ASSERT_TRUE(l.ok);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    StoredCell c = l.cell(1, 0, i);
    EXPECT_EQ(c.note, cases[i].note) << cases[i].period << " with effect " << int{cases[i].effect};
    EXPECT_EQ(c.effect, cases[i].effect);
    EXPECT_EQ(c.sample, 0x1F);
    EXPECT_EQ(c.parameter, 0xA5);
  }
}

// The mixer plays four or eight channels, whichever tracker's tag says so.
TEST(SbLoad, TagsGiveTheChannelCount) {
  struct Case {
    const char* tag;
    int file_channels;
    bool ok;
    int channels;
  } cases[] = {{"M.K.", 4, true, 4},  {"M!K!", 4, true, 4},  {"FLT4", 4, true, 4},
               {"4CHN", 4, true, 4},  {"TDZ4", 4, true, 4},  {"8CHN", 8, true, 8},
               {"FLT8", 8, true, 8},  {"OCTA", 8, true, 8},  {"CD81", 8, true, 8},
               {"6CHN", 6, false, 0}, {"TDZ1", 1, false, 0}, {"16CH", 16, false, 0},
               {"m.k.", 4, false, 0}};
  for (const Case& c : cases) {
    ModuleWriter w(c.tag, c.file_channels);
    w.cell(0, 0, c.file_channels - 1) = {428, 1, 0, 0};
    Loaded l(w);
    EXPECT_EQ(l.ok, c.ok) << c.tag;
    if (c.ok) {
      EXPECT_EQ(l.engine.song.channel_count, c.channels) << c.tag;
      EXPECT_EQ(l.cell(c.channels - 1, 0, 0).note, 25) << c.tag;
    }
  }
}

TEST(SbLoad, SamplesLieOn16ByteBoundaries) {
  ModuleWriter w;
  w.sample(1) = {.words = 1};  // a single word is an empty sample...
  w.sample(2) = {.words = 8};  // 16 bytes take 32
  w.sample(3) = {.words = 0};
  w.sample(4) = {.words = 15};  // 30 bytes take 32
  w.sample(5) = {.words = 2, .data = {0x11, 0x22, 0x33, 0x44}};
  w.sample(1).data = {0xEE, 0xEE};  // ...whose two bytes in the file are passed over
  Loaded l(w);
  ASSERT_TRUE(l.ok);
  const SongData& s = l.engine.song;
  uint32_t data[] = {0, 0, 32, 32, 64, 80};
  uint16_t length[] = {0, 16, 0, 30, 4, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s.samples[i].data, data[i]) << "sample " << i + 1;
    EXPECT_EQ(s.samples[i].length, length[i]) << "sample " << i + 1;
  }
  EXPECT_EQ(s.sample_store_bytes, 80u);
  EXPECT_EQ(l.sample_data(2)[0], 0);  // the ramp of sample 2 starts at its first byte
  EXPECT_EQ(l.sample_data(4)[29], 29);
  EXPECT_EQ(l.sample_data(5)[0], 0x11);
  EXPECT_EQ(l.sample_data(5)[3], 0x44);
}

TEST(SbLoad, HeaderValuesTheEngineCannotUseAreClamped) {
  ModuleWriter w;
  w.sample(1) = {.words = 50,
                 .finetune = 0x1F,
                 .volume = 200,
                 .loop_start_words = 40,
                 .loop_length_words = 30};  // loop runs 20 words past the end
  w.sample(2) = {.words = 50, .loop_start_words = 60, .loop_length_words = 10};  // all beyond
  w.sample(3) = {.words = 40000};  // more than 16-bit positions reach
  w.sample(4) = {.words = 2, .data = {1, 2, 3, 4}};
  Loaded l(w);
  ASSERT_TRUE(l.ok);
  const SampleInfo* s = l.engine.song.samples;
  EXPECT_EQ(s[0].finetune, 15);
  EXPECT_EQ(s[0].volume, 64);
  EXPECT_EQ(s[0].loop_start, 80);
  EXPECT_EQ(s[0].loop_length, 20);
  EXPECT_EQ(s[1].loop_start, 0);
  EXPECT_EQ(s[1].loop_length, 0);
  EXPECT_EQ(s[2].length, 65534);
  EXPECT_EQ(l.sample_data(4)[0], 1);  // the cut-off bytes of sample 3 are passed over
}

TEST(SbLoad, AFileThatEndsInTheSampleDataStillLoads) {
  ModuleWriter w;
  w.sample(1) = {.words = 300};
  std::vector<uint8_t> bytes = w.bytes();
  size_t data_start = bytes.size() - 600;

  // Mid-block: the missing bytes repeat the last two that were read.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(data_start + 101));
  Loaded mid(cut, -static_cast<int32_t>(cut.size()));
  ASSERT_TRUE(mid.ok);
  const uint8_t* d = mid.sample_data(1);
  EXPECT_EQ(d[99], 99);
  // 101 bytes were left: the odd one pairs with the stale byte behind it, then it repeats.
  EXPECT_EQ(d[100], 100);
  EXPECT_EQ(d[102], d[100]);
  EXPECT_EQ(d[599], d[101]);

  // The file ends on a 256-byte block boundary: the rest is 0.
  size_t boundary = (data_start / 256 + 1) * 256;
  std::vector<uint8_t> even(bytes.begin(), bytes.begin() + static_cast<long>(boundary));
  Loaded at_block(even, -static_cast<int32_t>(even.size()));
  ASSERT_TRUE(at_block.ok);
  size_t got = boundary - data_start;
  EXPECT_EQ(at_block.sample_data(1)[got - 1], static_cast<uint8_t>(got - 1));
  EXPECT_EQ(at_block.sample_data(1)[got], 0);
  EXPECT_EQ(at_block.sample_data(1)[599], 0);
}

TEST(SbLoad, FailuresAndTheirBlocks) {
  ModuleWriter w;
  w.orders[0] = 1;
  w.set_pattern_count(2);
  std::vector<uint8_t> bytes = w.bytes();
  std::vector<uint8_t> in_patterns(bytes.begin(), bytes.begin() + 1084 + 1024 + 500);
  {
    Loaded l(in_patterns, -static_cast<int32_t>(in_patterns.size()));
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(l.machine.dos().open_files(), 0u);
    // The mix block and the track store stay with the song until the release.
    EXPECT_EQ(l.machine.memory().blocks_in_use(), 2u);
    EXPECT_EQ(l.machine.memory().block_size(l.engine.song.mix_segment), kMixBlockBytes / 16);
    SbRelease(l.engine);
    EXPECT_EQ(l.machine.memory().blocks_in_use(), 0u);
  }
  {
    ModuleWriter bad = w;
    bad.orders[7] = 128;  // a pattern number the order position cannot count
    Loaded l(bad);
    EXPECT_FALSE(l.ok);
  }
  {
    Loaded missing(bytes, -static_cast<int32_t>(bytes.size()));
    EXPECT_FALSE(SbLoad(missing.engine, "NOSUCH.MOD", -100));
    EXPECT_EQ(missing.machine.memory().blocks_in_use(), 0u);
    // A seek in front of the file's start fails before anything is reserved.
    EXPECT_FALSE(
        SbLoad(missing.engine, missing.file.name(), -static_cast<int32_t>(bytes.size()) - 1));
    EXPECT_EQ(missing.machine.memory().blocks_in_use(), 0u);
    EXPECT_EQ(missing.machine.dos().open_files(), 0u);
  }
  {
    // Without memory for the track store the load fails.
    Loaded l(bytes, -static_cast<int32_t>(bytes.size()));
    SbRelease(l.engine);
    Memory::Result hog = l.machine.memory().reserve(0x9800 - 0x600);  // leaves 24 KB
    ASSERT_EQ(hog.error, kDosOk);
    EXPECT_FALSE(SbLoad(l.engine, l.file.name(), l.file.offset()));
    SbRelease(l.engine);
    EXPECT_EQ(l.machine.memory().blocks_in_use(), 1u);
  }
}

TEST(SbLoad, TheModuleIsFoundFromTheFileEnd) {
  ModuleWriter w;
  w.restart = 127;
  w.song_length = 3;
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  std::vector<uint8_t> bytes(5000, 0xCC);  // a program in front of the module
  std::vector<uint8_t> module = w.bytes();
  bytes.insert(bytes.end(), module.begin(), module.end());
  Loaded l(bytes, -static_cast<int32_t>(module.size()));
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.engine.song.song_length, 3);
  EXPECT_EQ(l.engine.song.restart_position, 0);
  EXPECT_EQ(l.cell(0, 0, 0).note, 25);
  // Blocks in the order reserved: mix block, track store, then the sample store.
  const SongData& s = l.engine.song;
  EXPECT_LT(s.mix_segment, s.track_segment);
  EXPECT_LT(s.track_segment, s.sample_segment);
  EXPECT_EQ(l.machine.memory().blocks_in_use(), 3u);
  SbRelease(l.engine);
  EXPECT_EQ(l.machine.memory().blocks_in_use(), 0u);
  EXPECT_EQ(s.mix_segment, 0);
}

}  // namespace
}  // namespace plovika::test
