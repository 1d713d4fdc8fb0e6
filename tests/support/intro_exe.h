// The build's PLOVIKA.EXE for the tests that run it as a user would. The build makes the program
// before these tests, so a missing one fails them instead of letting them pass unrun.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace plovika::test_support {

inline const std::string kIntroExe = PLOVIKA_BINARY_DIR "/PLOVIKA.EXE";

// Fails the test (fatally) when the program has not been built.
inline void require_intro_exe() {
  ASSERT_TRUE(std::filesystem::exists(kIntroExe)) << kIntroExe << " has not been built";
}

// A test that runs the program, with a scratch folder of its own holding an empty out/; the
// folder is removed at the end of the test.
class IntroExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    require_intro_exe();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "-" + std::to_string(getpid()) + "-" +
                       test->name();
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's "Name/0"
    dir_ = std::filesystem::temp_directory_path() / ("plovika-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "out");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

}  // namespace plovika::test_support
