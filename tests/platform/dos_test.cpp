// The DOS services as the program sees them: its command tail and environment block, and the
// file services with their error codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace plovika {
namespace {

// The span starts with the length byte, so the text is the tail[0] characters after it. The
// closing carriage return lies beyond that count and is left out: a tail of 3, ' ', '-', 's', CR
// gives " -s".
std::string tail_text(Machine& m) {
  auto tail = m.dos().command_tail();
  return std::string(tail.begin() + 1, tail.begin() + 1 + tail[0]);
}

// A line that isn't empty gains one blank in front, and blank and text together stop at 126
// characters. So 125 x's still fit whole, while 126 and 300 are both cut to 125.
TEST(DosPsp, CommandTailKeepsTheBlankAndHoldsAtMost126Characters) {
  struct Case {
    std::string line;
    std::string tail;
  } cases[] = {
      {"", ""},
      {"-s", " -s"},
      {"a  b", " a  b"},
      {std::string(125, 'x'), " " + std::string(125, 'x')},
      {std::string(126, 'x'), " " + std::string(125, 'x')},
      {std::string(300, 'x'), " " + std::string(125, 'x')},
  };
  for (const Case& c : cases) {
    MachineConfig config;
    config.command_line = c.line;
    Machine m(config);
    EXPECT_EQ(tail_text(m), c.tail) << c.line.size();
    auto tail = m.dos().command_tail();
    EXPECT_EQ(tail.back(), '\r') << "a carriage return ends the tail";
    EXPECT_LE(tail.size(), 128u) << "length byte, characters and CR fit 80h-FFh";
    // The same byte is looked up in the program's memory. For the longest tail it lies at 81h +
    // 7Eh = FFh, the last byte of the PSP.
    EXPECT_EQ(m.memory().read8(linear(Dos::kPspSegment, 0x81 + tail[0])), '\r');
  }
}

// The block's strings up to the empty one, and the path DOS appends after the string count.
struct EnvBlock {
  std::vector<std::string> strings;
  std::string path;
};

// Follows the segment word at PSP:2Ch to the block and walks it byte by byte. The start of the PSP
// is the upper bound, so the block has to lie below the PSP, and a block without a terminator ends
// the walk instead of running on.
EnvBlock parse_environment(Machine& m) {
  EnvBlock b;
  uint32_t at = linear(m.memory().read16(linear(Dos::kPspSegment, 0x2C)), 0);
  uint32_t end = linear(Dos::kPspSegment, 0);
  for (std::string s; at < end; ++at) {
    char c = static_cast<char>(m.memory().read8(at));
    if (c != 0) {
      s += c;
      continue;
    }
    // A zero with nothing gathered before it is the empty string that closes the list. Breaking
    // here skips the loop's increment, so `at` stays on that zero: the count word is at + 1 and
    // the path starts at at + 3.
    if (s.empty()) break;
    b.strings.push_back(s);
    s.clear();
  }
  // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and this
  // function returns one.
  EXPECT_LT(at + 3, end) << "the block ends inside its segment";
  EXPECT_EQ(m.memory().read16(at + 1), 1) << "one string follows the block";
  for (at += 3; at < end && m.memory().read8(at); ++at) b.path += char(m.memory().read8(at));
  return b;
}

TEST(DosPsp, EnvironmentBlockHoldsTheStringsInOrderThenThePath) {
  MachineConfig config;
  config.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220 I7 D1 T4"};
  Machine m(config);
  EnvBlock b = parse_environment(m);
  EXPECT_EQ(b.strings, config.environment);
  EXPECT_EQ(b.path, "C:\\PLOVIKA.EXE");
}

// The 5,000-character string stands in the middle, so the test tells skipping one string from
// stopping at the first that doesn't fit: the shorter one after it must still be there.
TEST(DosPsp, EnvironmentThatDoesNotFitDropsWholeStringsAndStaysTerminated) {
  MachineConfig config;
  config.environment = {"COMSPEC=C:\\COMMAND.COM", "BLASTER=" + std::string(5000, 'A'),
                        "ULTRASND=240,3,3,5,5"};
  Machine m(config);
  EnvBlock b = parse_environment(m);
  EXPECT_EQ(b.strings,
            (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "ULTRASND=240,3,3,5,5"}));
  EXPECT_EQ(b.path, "C:\\PLOVIKA.EXE");
}

// Gives each test a fresh host directory to serve as the current one. Its path depends on the
// process id alone, so tests in one process reuse it and rely on TearDown to empty it.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("plovika-dos-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "SUB");
    write("Plovika.Exe", "0123456789");
    write("SUB/INNER.DAT", "inner");
    std::filesystem::create_directories(dir_ / "FOLDER.DAT");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a Machine opens it. An existing file of that exact name is replaced.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  MachineConfig config() const {
    MachineConfig c;
    c.directory = dir_.string();
    return c;
  }
  std::filesystem::path dir_;
};

TEST_F(DosFiles, NamesMatchWithoutCaseInTheCurrentDirectoryOnly) {
  Machine m(config());
  struct Case {
    const char* name;
    uint16_t error;
  } cases[] = {
      // clang-format off
      {"PLOVIKA.EXE", kDosOk},         {"plovika.exe", kDosOk},
      {"Plovika.Exe", kDosOk},         {"PLOVIKA.EX", kDosFileNotFound},
      {"PLOVIKA.EXE ", kDosFileNotFound}, {"", kDosFileNotFound},
      {"INNER.DAT", kDosFileNotFound}, {"SUB\\INNER.DAT", kDosFileNotFound},
      {"SUB/INNER.DAT", kDosFileNotFound}, {"C:PLOVIKA.EXE", kDosFileNotFound},
      {"SUB", kDosAccessDenied},       {"folder.dat", kDosAccessDenied},
      // clang-format on
  };
  for (const Case& c : cases) {
    DosResult r = m.dos().open(c.name);
    EXPECT_EQ(r.error, c.error) << '"' << c.name << '"';
    if (r.ok()) {
      EXPECT_TRUE(m.dos().close(static_cast<uint16_t>(r.value)).ok());
    }
  }
  // Successful opens were closed in the loop, so a count above zero would mean a refused open had
  // kept a handle.
  EXPECT_EQ(m.dos().open_files(), 0u);
}

// Needs a temporary directory whose file system tells case apart, since three spellings must be
// three files. In byte order "PLOVIKA.EXE" precedes "Plovika.Exe" ('L' is 4Ch, 'l' 6Ch), hence 'u'
// for the spelling that matches none exactly.
TEST_F(DosFiles, NamesThatDifferOnlyInCaseOpenTheSameFileEveryTime) {
  write("PLOVIKA.EXE", "upper");
  write("plovika.exe", "lower");
  Machine m(config());
  struct Case {
    const char* name;
    char first;
  } cases[] = {{"plovika.exe", 'l'},
               {"PLOVIKA.EXE", 'u'},
               {"Plovika.Exe", '0'},
               {"pLOVIKA.EXE", 'u'}};  // no exact spelling: the first name in order
  for (const Case& c : cases) {
    DosResult r = m.dos().open(c.name);
    ASSERT_TRUE(r.ok()) << c.name;
    auto h = static_cast<uint16_t>(r.value);
    uint8_t b = 0;
    m.dos().read(h, &b, 1);
    EXPECT_EQ(b, c.first) << c.name;
    m.dos().close(h);
  }
}

TEST_F(DosFiles, SeekReadAndCloseFollowDos) {
  Machine m(config());
  DosResult opened = m.dos().open("PLOVIKA.EXE");
  ASSERT_TRUE(opened.ok());
  auto h = static_cast<uint16_t>(opened.value);
  EXPECT_GE(h, 5) << "handles 0-4 belong to DOS";
  uint8_t buf[16] = {};
  // The steps share one handle and their order matters: the second seeks to 6 and reads 4 bytes,
  // leaving the position at 10, from which the third goes back 3 to 7.
  struct Step {
    int32_t offset;
    SeekFrom from;
    uint16_t error;
    uint32_t position;
    uint32_t read;  // bytes a read of 4 then gives
    char first;
  } steps[] = {
      {0, SeekFrom::kEnd, kDosOk, 10, 0, 0},        // the size, as the run-time takes it
      {-4, SeekFrom::kEnd, kDosOk, 6, 4, '6'},      // from the end, reading to it
      {-3, SeekFrom::kCurrent, kDosOk, 7, 3, '7'},  // back from where the read left off
      {2, SeekFrom::kStart, kDosOk, 2, 4, '2'},
      {20, SeekFrom::kStart, kDosOk, 20, 0, 0},  // past the end is allowed; reads give nothing
      {-11, SeekFrom::kEnd, kDosSeekError, 0, 0, 0},
  };
  for (const Step& s : steps) {
    DosResult r = m.dos().seek(h, s.offset, s.from);
    EXPECT_EQ(r.error, s.error) << s.offset;
    if (!r.ok()) continue;
    EXPECT_EQ(r.value, s.position) << s.offset;
    DosResult got = m.dos().read(h, buf, 4);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value, s.read) << s.offset;
    // A read that gives nothing leaves no new first byte to compare; the buffer may still hold an
    // earlier step's.
    if (s.read) {
      EXPECT_EQ(buf[0], s.first) << s.offset;
    }
  }
  EXPECT_TRUE(m.dos().close(h).ok());
  EXPECT_EQ(m.dos().close(h).error, kDosInvalidHandle);
  EXPECT_EQ(m.dos().read(h, buf, 1).error, kDosInvalidHandle);
  EXPECT_EQ(m.dos().seek(h, 0, SeekFrom::kStart).error, kDosInvalidHandle);
  EXPECT_EQ(m.dos().read(0, buf, 1).error, kDosInvalidHandle);
}

// A refused seek leaves the handle where it stood: a read after it goes on from there.
TEST_F(DosFiles, RefusedSeekLeavesThePositionAlone) {
  Machine m(config());
  auto h = static_cast<uint16_t>(m.dos().open("PLOVIKA.EXE").value);
  uint8_t b = 0;
  // In the 10-byte file, -11 lands before the start from every origin: -1 from the end, -8 from
  // position 3, -11 from the start. The position is set to 3 again each round because the read
  // moves it to 4.
  for (SeekFrom from : {SeekFrom::kEnd, SeekFrom::kCurrent, SeekFrom::kStart}) {
    ASSERT_TRUE(m.dos().seek(h, 3, SeekFrom::kStart).ok());
    EXPECT_EQ(m.dos().seek(h, -11, from).error, kDosSeekError) << static_cast<int>(from);
    ASSERT_EQ(m.dos().read(h, &b, 1).value, 1u);
    EXPECT_EQ(b, '3') << static_cast<int>(from);
  }
  m.dos().close(h);
}

TEST_F(DosFiles, HandlesRunOutAtFifteenOpenFiles) {
  Machine m(config());
  std::vector<uint16_t> handles;
  for (int i = 0; i < Dos::kMaxFiles; ++i) {
    DosResult r = m.dos().open("plovika.exe");
    ASSERT_TRUE(r.ok()) << i;
    handles.push_back(static_cast<uint16_t>(r.value));
  }
  EXPECT_EQ(m.dos().open("plovika.exe").error, kDosTooManyFiles);
  // Every other handle stays open, so the freed one is the only one the next open can give.
  EXPECT_TRUE(m.dos().close(handles[3]).ok());
  DosResult again = m.dos().open("PLOVIKA.EXE");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value, handles[3]) << "the lowest free handle is reused";
}

}  // namespace
}  // namespace plovika
