// Finding the data tail from the end of the program's own file, and the run-time errors when
// the file is missing or too short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "intro/tail_stream.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace plovika::intro {
namespace {

namespace fs = std::filesystem;

struct ConsoleLog : HostSink {
  std::string text;
  void console(std::string_view utf8) override { text += utf8; }
};

class TailStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("plovika-tail-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file of `size` bytes whose byte at offset i is i mod 251, so any offset can be checked.
  void write_file(const std::string& name, size_t size) {
    std::ofstream f(dir_ / name, std::ios::binary);
    for (size_t i = 0; i < size; ++i) f.put(static_cast<char>(i % 251));
  }
  MachineConfig config() const {
    MachineConfig cfg;
    cfg.directory = dir_.string();
    return cfg;
  }
  // Runs `body` and returns the exit status it ended with, or -1 when it returned.
  static int exit_status(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProgramExit& e) {
      return e.status;
    }
    return -1;
  }

  fs::path dir_;
};

TEST_F(TailStreamTest, TailStartsAtSizeMinus186701) {
  for (size_t size : {size_t{248285}, size_t{186701}, size_t{1000000}}) {
    write_file("plovika.exe", size);  // names match without regard to case
    Machine m(config());
    TailStream tail(m);
    tail.open();
    size_t start = size - 186701;
    if (size == 248285) {
      EXPECT_EQ(start, 61584u);
      EXPECT_EQ(size - 99304, 148981u);
    }
    uint8_t first[3];
    tail.read(first, 3);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(first[i], (start + i) % 251) << size;
    tail.close();
    EXPECT_EQ(m.dos().open_files(), 0u);
  }
}

TEST_F(TailStreamTest, MissingFileIsRuntimeError2) {
  write_file("PLOVIKA2.EXE", 248285);  // a copy under another name does not count
  Machine m(config());
  ConsoleLog log;
  m.attach_host(&log);
  TailStream tail(m);
  EXPECT_EQ(exit_status([&] { tail.open(); }), 2);
  EXPECT_EQ(log.text.rfind("Runtime error 2 at ", 0), 0u) << log.text;
}

TEST_F(TailStreamTest, ShortReadIsRuntimeError100AndRunsTheCleanupFirst) {
  write_file("PLOVIKA.EXE", 186701 + 10);
  Machine m(config());
  ConsoleLog log;
  m.attach_host(&log);
  TailStream tail(m);
  tail.open();
  std::vector<uint8_t> block(60000);
  tail.read(block.data(), 60000);
  bool cleaned = false;
  tail.set_before_failure([&] {
    cleaned = true;
    EXPECT_EQ(log.text, "") << "the cleanup runs before the report";
  });
  EXPECT_EQ(exit_status([&] {
              for (;;) tail.read(block.data(), 60000);
            }),
            100);
  EXPECT_TRUE(cleaned);
  EXPECT_EQ(log.text.rfind("Runtime error 100 at ", 0), 0u) << log.text;
}

TEST_F(TailStreamTest, FileShorterThanTheTailFailsOnTheFirstRead) {
  write_file("PLOVIKA.EXE", 5000);
  Machine m(config());
  ConsoleLog log;
  m.attach_host(&log);
  TailStream tail(m);
  EXPECT_EQ(exit_status([&] {
              tail.open();
              tail.read_byte();
            }),
            100);
}

}  // namespace
}  // namespace plovika::intro
