// The song compiler: its messages for songs it refuses, the exact size it fills, the module
// it writes, and the samples its generator makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/songc/module_builder.h"
#include "tools/songc/notes.h"
#include "tools/songc/sample_synth.h"
#include "tools/songc/song_parser.h"

namespace plovika::songc {
namespace {

// A small song: one looping tone (sample 01, 1,000 bytes) and one pattern. `cells` are row
// lines put into pattern 00, `extra` goes after the sample block.
std::string source(const std::string& cells = "", const std::string& extra = "") {
  return "title \"test\"\n"                                              // line 1
         "sample 01 \"tone\"\n"                                          // line 2
         "  synth tone\n"                                                // line 3
         "  cycle 32\n"                                                  // line 4
         "  loop-cycles 4\n"                                             // line 5
         "  length 1000\n"                                               // line 6
         "end\n" +                                                       // line 7
         extra +                                                         //
         "pattern 00 \"a\"\n"                                            // line 8 (without extra)
         "  00 | C-2 01 ... | ... .. ... | ... .. ... | ... .. ...\n" +  // line 9
         cells +
         "end\norder 00\n";
}

BuiltModule compile(const std::string& text) { return build_module(parse_song(text, "test.song")); }

// The text of the compiler's refusal, or "" when it compiles.
std::string refusal(const std::string& text) {
  try {
    compile(text);
  } catch (const SongError& e) {
    return e.what();
  }
  return "";
}

TEST(songcCompiler, RefusalsNameFileLineAndProblem) {
  struct Case {
    std::string cells, extra;
    std::string where;  // the start of the message
    std::string what;   // a part of it
  } cases[] = {
      {"  01 | H-2 01 ... | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "unknown note 'H-2'"},
      {"  01 | C-4 01 ... | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "unknown note 'C-4'"},
      {"  01 | ... .. ... | C-2 02 ... | ... .. ... | ... .. ...\n", "text 02 \"credits\"\n",
       "test.song:11: ", "sample 02 has no data"},
      {"  01 | ... .. ... | C-2 05 ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "sample 05 is not defined (pattern 00 row 01 channel 2)"},
      {"  01 | ... .. C41 | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "volume C41 is above 64"},
      {"  01 | ... .. D70 | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "beyond row 63"},
      {"  01 | ... .. DA0 | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "decimal row number"},
      {"  01 | ... .. A12 | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "up and down at once"},
      {"  01 | ... .. B01 | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "beyond the song's 1 positions"},
      {"  01 | ... .. 840 | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "effect 8"},
      {"  01 | ... .. F00 | ... .. ... | ... .. ... | ... .. ...\n", "", "test.song:10: ", "F00"},
      {"  01 | A-3 01 037 | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "arpeggio 037 on A-3 reaches above B-3"},
      {"  01 | C-2 01 ... | ... .. ...\n", "", "test.song:10: ", "4 cells"},
      {"  00 | C-2 01 ... | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "row 00 is out of order"},
      {"  01 | C-2 1 ... | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "sample '1' is not 01 to 31"},
      {"  01 | C-2 01 G00 | ... .. ... | ... .. ... | ... .. ...\n", "",
       "test.song:10: ", "effect 'G00'"},
      {"", "sample 03 \"x\"\n  volume 65\nend\n",
       "test.song:9: ", "volume '65' is not a number from 0 to 64"},
      {"", "sample 03 \"x\"\n  synth kick\n  length 100\n  decai 0.2\nend\n",
       "test.song:11: ", "synth kick has no parameter 'decai'"},
      {"", "sample 03 \"x\"\n  synth tone\n  length 100\n  loop-cycles 8\nend\n",
       "test.song:8: ", "does not fit"},
      {"", "sample 03 \"x\"\n  synth organ\n  length 100\nend\n",
       "test.song:8: ", "unknown synth 'organ'"},
      {"", "sample 03 \"a name of more than 22 characters\"\nend\n",
       "test.song:8: ", "longer than 22"},
      {"", "pattern 01 \"b\" like 02\nend\n", "test.song:8: ", "not defined before"},
      {"", "title \"x\"\nsample 01 \"again\"\nend\n", "test.song:9: ", "defined twice"},
  };
  for (const Case& c : cases) {
    std::string message = refusal(source(c.cells, c.extra));
    EXPECT_EQ(message.rfind(c.where, 0), 0u) << c.what << "\n" << message;
    EXPECT_NE(message.find(c.what), std::string::npos) << c.what << "\n" << message;
  }
}

TEST(songcCompiler, RefusesASongTooLargeAndSaysByHowMuch) {
  // 1,084 header + 1,024 pattern + 1,000 sample = 3,108 bytes.
  std::string message = refusal("size 3000\n" + source());
  EXPECT_EQ(message.rfind("test.song: ", 0), 0u) << message;
  EXPECT_NE(message.find("needs 3,108 bytes, 108 more than the 3,000"), std::string::npos)
      << message;
  EXPECT_EQ(compile("size 3108\n" + source()).bytes.size(), 3108u);
  // Space that no sample may take is refused too, rather than padded with silence.
  message = refusal("size 3110\n" + source());
  EXPECT_NE(message.find("2 bytes are left over"), std::string::npos) << message;
}

TEST(songcCompiler, FillSamplesTakeTheFreeBytesByWeight) {
  auto song = [](int size, int weight) {
    return "size " + std::to_string(size) + "\n" +
           source("", "sample 02 \"noise\"\n  synth metal\n  length 500\n  fill " +
                          std::to_string(weight) + "\nend\n");
  };
  struct Case {
    int size, weight;
  } cases[] = {{3608, 1}, {3610, 1}, {40000, 7}, {3108 + 65534, 3}};
  for (const Case& c : cases) {
    BuiltModule m = compile(song(c.size, c.weight));
    EXPECT_EQ(m.bytes.size(), static_cast<size_t>(c.size));
    EXPECT_EQ(m.sample_lengths[0], 1000);  // no fill: keeps its length
    EXPECT_EQ(m.sample_lengths[1], c.size - 3108);
    EXPECT_EQ(m.filled, c.size - 3108 - 500);
  }
  // Two fill samples share by weight (1:3), in whole words.
  std::string shared = "size 11108\n" +
                       source("",
                              "sample 02 \"a\"\n  synth metal\n  length 500\n  fill 1\nend\n"
                              "sample 03 \"b\"\n  synth kick\n  length 500\n  fill 3\nend\n");
  BuiltModule m = compile(shared);
  ASSERT_EQ(m.bytes.size(), 11108u);
  EXPECT_EQ(m.sample_lengths[1], 500 + 1750);
  EXPECT_EQ(m.sample_lengths[2], 500 + 5250);
  // A sample never grows past what a module's 16-bit word count holds.
  std::string big = "size 80000\n" +
                    source("", "sample 02 \"a\"\n  synth metal\n  length 500\n  fill 1\nend\n");
  EXPECT_NE(refusal(big).find("left over"), std::string::npos);
}

int be16(const std::vector<uint8_t>& b, size_t at) { return b[at] << 8 | b[at + 1]; }

TEST(songcCompiler, WritesTheModuleLayout) {
  std::string extra =
      "sample 17 \"seventeen\"\n  volume 40\n  finetune -1\n  synth kick\n  length 100\nend\n"
      "text 31 \"last name\"\n";
  std::string cells =
      "  05 | ... .. ... | F#3 17 C20 | ... .. ... | C-1 01 E93\n"
      "  63 | ... .. ... | ... .. ... | ... .. ... | ... .. B00\n";
  std::string text = source(cells, extra);
  text += "order 00 00\n";
  BuiltModule m = compile(text);
  const std::vector<uint8_t>& b = m.bytes;
  ASSERT_EQ(b.size(), 1084u + 1024 + 1000 + 100);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "test");
  EXPECT_EQ(b[5], 0);
  // Sample 01: 500 words, loop of 4 periods of 32 bytes at the end.
  EXPECT_EQ(std::string(b.begin() + 20, b.begin() + 24), "tone");
  EXPECT_EQ(be16(b, 42), 500);
  EXPECT_EQ(b[45], 64);
  EXPECT_EQ(be16(b, 46), (1000 - 128) / 2);
  EXPECT_EQ(be16(b, 48), 64);
  // Sample 17: no loop (one word), finetune -1 as 15.
  size_t s17 = 20 + 16 * 30;
  EXPECT_EQ(be16(b, s17 + 22), 50);
  EXPECT_EQ(b[s17 + 24], 15);
  EXPECT_EQ(b[s17 + 25], 40);
  EXPECT_EQ(be16(b, s17 + 26), 0);
  EXPECT_EQ(be16(b, s17 + 28), 1);
  // Sample 31: a name without data.
  size_t s31 = 20 + 30 * 30;
  EXPECT_EQ(std::string(b.begin() + s31, b.begin() + s31 + 9), "last name");
  EXPECT_EQ(be16(b, s31 + 22), 0);
  EXPECT_EQ(b[950], 3);    // order 00, then 00 00 from the second order line
  EXPECT_EQ(b[951], 127);  // restart byte as ProTracker writes it
  EXPECT_EQ(b[952], 0);
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  // Row 5, channel 2: period 151 (F#3), sample 17 split over two nibbles, effect C20.
  size_t cell = 1084 + 5 * 16 + 4;
  EXPECT_EQ(b[cell], 0x10);
  EXPECT_EQ(b[cell + 1], 151);
  EXPECT_EQ(b[cell + 2], 0x1C);
  EXPECT_EQ(b[cell + 3], 0x20);
  // Row 5, channel 4: C-1 is period 856 (0x358).
  EXPECT_EQ(b[cell + 8], 0x03);
  EXPECT_EQ(b[cell + 9], 0x58);
  EXPECT_EQ(b[cell + 10], 0x1E);
  EXPECT_EQ(b[cell + 11], 0x93);
  // Sample data follow the patterns: sample 01's 1,000 bytes, then sample 17's.
  EXPECT_EQ(m.sample_lengths[16], 100);
}

TEST(songcCompiler, PatternsCopyPatternsAndChannels) {
  std::string text =
      "sample 01 \"k\"\n  synth kick\n  length 100\nend\n"
      "pattern 00\n"
      "  00 | C-2 01 ... | D-2 01 ... | E-2 01 ... | F-2 01 ...\n"
      "  32 | G-2 01 ... | ... .. ... | ... .. ... | ... .. ...\n"
      "end\n"
      "pattern 01 \"variation\" like 00\n"
      "  32 | = | A-2 01 ... | = | ... .. ...\n"
      "end\n"
      "pattern 02\n"
      "  channel 2 from 01\n"
      "end\n"
      "order 00 01 02\n";
  Song song = parse_song(text, "t.song");
  const auto& p1 = song.patterns[1].rows;
  EXPECT_EQ(p1[0][0].note, *parse_note("C-2"));
  EXPECT_EQ(p1[32][0].note, *parse_note("G-2"));
  EXPECT_EQ(p1[32][1].note, *parse_note("A-2"));
  EXPECT_EQ(p1[0][3].note, *parse_note("F-2"));
  const auto& p2 = song.patterns[2].rows;
  EXPECT_EQ(p2[0][0].note, 0);
  EXPECT_EQ(p2[0][1].note, *parse_note("D-2"));
  EXPECT_EQ(p2[32][1].note, *parse_note("A-2"));
  EXPECT_EQ(song.patterns[0].rows[32][1].note, 0);  // the original is untouched
  EXPECT_EQ(build_module(song).bytes.size(), 1084u + 3 * 1024 + 100);
  // A pattern that the order list never reaches would not be read by any player.
  EXPECT_NE(refusal(text + "pattern 03\nend\n").find("pattern 03 is never played"),
            std::string::npos);
}

SampleDef sample_def(const std::string& synth, std::map<std::string, std::string> params) {
  SampleDef d;
  d.defined = true;
  d.line = 1;
  d.synth = synth;
  for (auto& [k, v] : params) d.params[k] = {v, 1};
  return d;
}

// The largest difference between neighbouring bytes inside [from, to).
int largest_step(const std::vector<int8_t>& b, int from, int to) {
  int largest = 0;
  for (int i = from + 1; i < to; ++i) largest = std::max(largest, std::abs(b[i] - b[i - 1]));
  return largest;
}

TEST(songcSamples, LoopsCloseWithoutAClick) {
  std::map<std::string, std::string> cases[] = {
      {{"wave", "saw"}, {"cycle", "64"}, {"loop-cycles", "16"}},
      {{"wave", "pulse"}, {"width", "0.3"}, {"loop-cycles", "1"}, {"cycle", "32"}},
      {{"wave", "saw"}, {"voices", "3"}, {"detune", "20"}, {"loop-cycles", "128"}},
      {{"wave", "triangle"}, {"ratios", "1 1.5 2"}, {"loop-cycles", "32"}},
      {{"wave", "square"},
       {"bright", "20"},
       {"bright-end", "3"},
       {"loop-cycles", "8"},
       {"sustain", "0.5"},
       {"drive", "2"}},
  };
  for (auto& params : cases) {
    std::vector<Diagnostic> problems;
    SampleDef def = sample_def("tone", params);
    SampleData d = synthesize(def, 8000, problems);
    ASSERT_TRUE(problems.empty()) << problems[0].message;
    ASSERT_EQ(d.bytes.size(), 8000u);
    ASSERT_GT(d.loop_length, 0);
    EXPECT_EQ(d.loop_start + d.loop_length, 8000);
    EXPECT_EQ(d.loop_start % 2, 0);
    // Jumping from the loop's last byte back to its first is no bigger a step than the
    // waveform makes anyway.
    int join = std::abs(d.bytes[d.loop_start] - d.bytes[7999]);
    EXPECT_LE(join, largest_step(d.bytes, d.loop_start, 8000)) << params["wave"];
    // The same parameters give the same bytes.
    EXPECT_EQ(synthesize(def, 8000, problems).bytes, d.bytes);
  }
}

TEST(songcSamples, DrumsReachTheirPeakAndEndInSilence) {
  std::pair<std::string, std::map<std::string, std::string>> cases[] = {
      {"kick", {{"note", "C-3"}, {"drive", "2"}}},
      {"snare", {{"note", "C-3"}, {"peak", "100"}}},
      {"metal", {{"decay", "0.5"}}},
      {"sweep", {{"from", "100"}, {"to", "3000"}}},
  };
  for (auto& [synth, params] : cases) {
    std::vector<Diagnostic> problems;
    SampleData d = synthesize(sample_def(synth, params), 6000, problems);
    ASSERT_TRUE(problems.empty()) << synth << ": " << problems[0].message;
    EXPECT_EQ(d.loop_length, 0);
    int peak = 0;
    for (int8_t v : d.bytes) peak = std::max(peak, std::abs(int{v}));
    EXPECT_EQ(peak, params.count("peak") ? 100 : 127) << synth;
    EXPECT_LE(std::abs(int{d.bytes.back()}), 1) << synth;
  }
}

}  // namespace
}  // namespace plovika::songc
