// What the headless host writes: WAV headers, PNG files, area scaling, the final text screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/output_file.h"
#include "host/png_file.h"
#include "host/text_screen.h"
#include "host/wav_writer.h"

namespace plovika::host {
namespace {

// Checks what the host writes by reading it back as raw bytes or comparing it with exact strings.
// WAV headers are decoded field by field with the little-endian helpers, which give the same
// result whatever the byte order of the machine running the test. File tests write under scratch
// names, read the result with read_file and remove it at the end. The text screen tests need no
// files: they fill a TextScreen by hand and compare the string that format_text_screen returns.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The process id keeps test runs going on at the same time apart. Within one run the same name
// gives the same path, so tests that must not meet need different names.
std::string scratch(const char* name) {
  return testing::TempDir() + "/plovika-" + std::to_string(getpid()) + "-" + name;
}

// A file that cannot be opened reads as empty, so it shows up in the caller as a wrong size or
// content, not as an error of its own.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// For 45454 Hz, 2 channels and 1000 frames, the data is 4000 bytes, the RIFF size 4036, the byte
// rate 181816 and the frame size 4. With no frames the RIFF size is still 36.
TEST(Wav, HeaderFields) {
  struct Case {
    uint32_t rate;
    uint16_t channels;
    uint32_t frames;
  } cases[] = {{22050, 2, 0}, {45454, 2, 1000}, {8000, 1, 3}};
  for (const Case& c : cases) {
    auto h = wav_header(c.rate, c.channels, c.frames);
    const uint32_t data = c.frames * 2 * c.channels;
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes of the 44-byte header, hence 36
    // plus the data.
    EXPECT_EQ(le32(&h[4]), 36 + data);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(&h[16]), 16u);
    EXPECT_EQ(le16(&h[20]), 1);  // PCM
    EXPECT_EQ(le16(&h[22]), c.channels);
    EXPECT_EQ(le32(&h[24]), c.rate);
    EXPECT_EQ(le32(&h[28]), c.rate * 2 * c.channels);
    EXPECT_EQ(le16(&h[32]), 2 * c.channels);
    EXPECT_EQ(le16(&h[34]), 16);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(le32(&h[40]), data);
  }
}

// The rate is given only at close, so the header cannot be final before then.
TEST(Wav, FileHoldsTheSamplesLittleEndianAndTheFinalSizes) {
  std::string path = scratch("test.wav");
  WavWriter w;
  std::string error;
  ASSERT_TRUE(w.open(path, 2, error)) << error;
  const int16_t a[] = {1, -1, 0x1234, -32768};
  const int16_t b[] = {32767, 0};
  // Counts are in frames, not samples: four values are 2 stereo frames and two values are 1, so 3
  // frames of 4 bytes make the 12 bytes expected after the header.
  w.write(a, 2);
  w.write(b, 1);
  ASSERT_TRUE(w.close(44100, error)) << error;
  auto bytes = read_file(path);
  ASSERT_EQ(bytes.size(), kWavHeaderSize + 12);
  auto header = wav_header(44100, 2, 3);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
  const std::vector<uint8_t> samples = {0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12,
                                        0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kWavHeaderSize, bytes.end()), samples);
  std::remove(path.c_str());
}

// At its limit the file takes no more frames, says it is full, and is still a whole WAV file.
TEST(Wav, AtItsLimitTheFileIsWholeAndFull) {
  struct Case {
    uint64_t limit;         // bytes of samples
    size_t writes, frames;  // of this many frames each
    uint32_t kept;
    bool full;
  } cases[] = {
      {400, 1, 100, 100, false},  // exactly the limit is not more than it holds
      {400, 2, 100, 100, true},
      {402, 1, 101, 100, true},  // a frame that does not fit whole is left out
      {400, 3, 60, 100, true},   // the write that crosses it keeps what fits
      {kWavDataLimit, 1, 100, 100, false},
  };
  const std::string path = scratch("limit.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    WavWriter w(c.limit);
    std::string error;
    ASSERT_TRUE(w.open(path, 2, error)) << error;
    const std::vector<int16_t> frames(2 * c.frames, 7);
    for (size_t i = 0; i < c.writes; ++i) w.write(frames.data(), c.frames);
    EXPECT_EQ(w.frames(), c.kept);
    EXPECT_EQ(w.full(), c.full);
    ASSERT_TRUE(w.close(22050, error)) << error;
    auto bytes = read_file(path);
    ASSERT_EQ(bytes.size(), kWavHeaderSize + 4 * c.kept);
    EXPECT_EQ(le32(&bytes[4]), bytes.size() - 8);
    EXPECT_EQ(le32(&bytes[40]), 4 * c.kept);
  }
  std::remove(path.c_str());
}

// The longest names a folder takes are written too: the hidden name they are written under is
// shortened to fit, at a whole UTF-8 character, and nothing else is left.
TEST(OutputFile, TheLongestNamesAreWritten) {
  const std::string dir = scratch("long");
  std::filesystem::create_directories(dir);
  std::string accented;
  while (accented.size() < 250) accented += "\xc3\xa9";  // U+00E9, two bytes
  const struct {
    const char* what;
    std::string name;
  } names[] = {
      {"254 bytes", std::string(250, 'a') + ".wav"},
      {"255 bytes", std::string(251, 'b') + ".png"},
      {"254 bytes of two-byte characters", accented + ".wav"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    const std::string path = dir + "/" + n.name;
    std::string error;
    WavWriter wav;
    ASSERT_TRUE(wav.open(path, 2, error)) << error;
    std::vector<std::string> hidden;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      hidden.push_back(e.path().filename().string());
    }
    ASSERT_EQ(hidden.size(), 1u);
    const std::string kept = hidden[0].substr(1, hidden[0].size() - 8);  // less "." and ".XXXXXX"
    EXPECT_EQ(n.name.rfind(kept, 0), 0u) << hidden[0];
    EXPECT_NE(static_cast<unsigned char>(n.name[kept.size()]) & 0xC0, 0x80) << hidden[0];
    ASSERT_TRUE(wav.close(44100, error)) << error;
    EXPECT_EQ(std::filesystem::file_size(path), kWavHeaderSize);
    std::filesystem::remove(path);

    ASSERT_TRUE(write_png(path, Picture{1, 1, {1, 2, 3}}, error)) << error;
    Picture back;
    EXPECT_TRUE(read_png(path, back, error)) << error;
    std::filesystem::remove(path);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
  std::filesystem::remove_all(dir);
}

// A file that is being written lies under a hidden name beside the old one, which stays as it
// was until the new file is whole; a file given up leaves nothing, old or new.
TEST(OutputFile, TheNameHoldsTheOldFileUntilTheNewOneIsWhole) {
  const std::string dir = scratch("output");
  const std::string path = dir + "/out.wav";
  std::string error;
  mkdir(dir.c_str(), 0700);
  { std::ofstream(path) << "old"; }
  auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      all.push_back(e.path().filename().string());
    }
    return all;
  };
  {
    OutputFile f;
    ASSERT_TRUE(f.open(path, error)) << error;
    f.write("new", 3);
    EXPECT_EQ(read_file(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(names().size(), 2u);  // and the hidden one
  }                                 // given up
  EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(read_file(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  {
    OutputFile f;
    ASSERT_TRUE(f.open(path, error)) << error;
    f.write("new", 3);
    ASSERT_TRUE(f.commit(error)) << error;
  }
  EXPECT_EQ(names(), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(read_file(path), (std::vector<uint8_t>{'n', 'e', 'w'}));
  OutputFile missing;
  EXPECT_FALSE(missing.open(dir + "/no-such-folder/out.wav", error));
  EXPECT_EQ(error, "cannot create " + dir + "/no-such-folder/out.wav: No such file or directory");
  std::filesystem::remove_all(dir);
}

TEST(Png, WritesAndReadsBackExactly) {
  // 3 x 2 pixels of three bytes each make 18 values, with 0 and 255 among them.
  Picture p{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255, 0, 128}};
  std::string path = scratch("test.png");
  std::string error;
  ASSERT_TRUE(write_png(path, p, error)) << error;
  Picture q;
  ASSERT_TRUE(read_png(path, q, error)) << error;
  EXPECT_EQ(q.width, 3);
  EXPECT_EQ(q.height, 2);
  EXPECT_EQ(q.rgb, p.rgb);
  // A 2 x 2 picture needs 12 bytes and this one has 3, so it must be refused and not read past its
  // end.
  EXPECT_FALSE(write_png(path, Picture{2, 2, {1, 2, 3}}, error));
  EXPECT_FALSE(read_png(scratch("no-such.png"), q, error));
  std::remove(path.c_str());
}

// Each palette entry is c, 2c, 3c, so a colour in the output tells its index: 14;28;42 is colour
// 14. The cells start as blanks in colour 7 on colour 0.
TextScreen screen(int rows) {
  TextScreen s;
  s.rows = rows;
  s.cells.assign(static_cast<size_t>(rows) * 80, TextCell{0x20, 0x07});
  for (int c = 0; c < 16; ++c) {
    s.colours[c] = Rgb{static_cast<uint8_t>(c), static_cast<uint8_t>(c * 2),
                       static_cast<uint8_t>(c * 3)};
  }
  return s;
}

TEST(TextScreen, RowsAboveTheCursorInColourWithTrailingBlanksCut) {
  TextScreen s = screen(25);
  s.cells[0] = {'H', 0x1E};
  s.cells[1] = {'i', 0x1E};
  s.cells[2] = {0x00, 0x07};
  s.cells[3] = {0xDB, 0x07};      // full block
  s.cells[80] = {0x20, 0x40};     // a blank on a coloured background still shows
  s.cells[2 * 80] = {'x', 0x07};  // at the cursor row: not printed
  std::string out = format_text_screen(s, 2);
  const std::string expected =
      "\x1b[38;2;14;28;42;48;2;1;2;3mHi\x1b[38;2;7;14;21;48;2;0;0;0m \xe2\x96\x88\x1b[0m\n"
      "\x1b[38;2;0;0;0;48;2;4;8;12m \x1b[0m\n"
      "\x1b[0m";
  EXPECT_EQ(out, expected);
  // The same rows as plain text: the characters alone, cut at the same place.
  EXPECT_EQ(format_text_screen(s, 2, TextColours::kPlain), "Hi \xe2\x96\x88\n \n");
  EXPECT_EQ(format_text_screen(s, 0), "\x1b[0m");
  EXPECT_EQ(format_text_screen(s, 0, TextColours::kPlain), "");
  // A hidden cursor (row past the screen) prints every row.
  size_t lines = 0;
  for (char c : format_text_screen(s, 200)) lines += c == '\n';
  EXPECT_EQ(lines, 25u);
}

TEST(TextScreen, ColourOnlyOnATerminalWhenNoColorIsUnsetOrEmpty) {
  struct Case {
    bool terminal;
    const char* no_color;
    TextColours want;
  } cases[] = {
      {true, nullptr, TextColours::kColour}, {true, "", TextColours::kColour},
      {true, "1", TextColours::kPlain},      {true, "0", TextColours::kPlain},  // any value at all
      {false, nullptr, TextColours::kPlain}, {false, "1", TextColours::kPlain}};
  for (const Case& c : cases) {
    EXPECT_EQ(text_colours_for(c.terminal, c.no_color), c.want)
        << c.terminal << " " << (c.no_color ? c.no_color : "(unset)");
  }
}

// In attribute F0 the top bit belongs to blinking by default, which leaves background 7, or
// 7;14;21. With bright_backgrounds set, all four high bits count and give 15, or 15;30;45.
TEST(TextScreen, BlinkBitIsABrightBackgroundOnlyWithBlinkingOff) {
  TextScreen s = screen(1);
  s.cells[0] = {'a', 0xF0};
  EXPECT_NE(format_text_screen(s, 1).find("48;2;7;14;21m"), std::string::npos);
  s.bright_backgrounds = true;
  EXPECT_NE(format_text_screen(s, 1).find("48;2;15;30;45m"), std::string::npos);
}

}  // namespace
}  // namespace plovika::host
