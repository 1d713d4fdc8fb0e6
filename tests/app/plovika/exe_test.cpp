// PLOVIKA.EXE as a user starts it: headless with a key script, from its own folder or not,
// under its own name or not, and with its data tail cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/settings.h"
#include "tests/support/intro_exe.h"
#include "tests/support/process.h"

namespace plovika::intro {
namespace {

namespace fs = std::filesystem;
using plovika::test_support::Outcome;
using plovika::test_support::run_process;

using test_support::kIntroExe;

class ExeTest : public test_support::IntroExeTest {
 protected:
  Outcome run(const std::string& program, const std::string& cwd,
              std::map<std::string, std::string> env) {
    env.emplace("PLOVIKA_HOST", "headless");
    env.emplace("PLOVIKA_CARD", "none");
    env.emplace("PLOVIKA_OUT", (dir_ / "out").string());
    return run_process(program, {}, env, cwd, dir_.string());
  }
};

TEST_F(ExeTest, RunsToTheEndScreenFromItsOwnFolder) {
  Outcome o = run(kIntroExe, PLOVIKA_BINARY_DIR,
                  {{"PLOVIKA_KEYS", "3:space 14:esc"}, {"PLOVIKA_SHOTS", "1200"}});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.rfind("\nA Velmora/Ostrevan Production\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n\n"
                        "\u2261 386+ Processor Detected\n",
                        0),
            0u)
      << o.out;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "frame-001200.png"));
  // The end screen stays behind, as plain text in a file.
  EXPECT_EQ(o.out.find("\x1b["), std::string::npos);
  EXPECT_NE(o.out.find("Thank you for watching!"), std::string::npos) << o.out;
}

// --help anywhere among the arguments says what the intro takes, every setting with a line,
// and runs nothing: no frames, no WAV, no video.
TEST_F(ExeTest, HelpSaysWhatItTakesAndRunsNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-s", "--help"}}) {
    Outcome o = run_process(kIntroExe, args,
                            {{"PLOVIKA_HOST", "headless"},
                             {"PLOVIKA_OUT", (dir_ / "out").string()},
                             {"PLOVIKA_SHOTS", "40"},
                             {"PLOVIKA_VIDEO", (dir_ / "run.mp4").string()}},
                            PLOVIKA_BINARY_DIR, dir_.string());
    EXPECT_EQ(o.status, 0) << args[0];
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("  -s, /s "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(host::settings_help()), std::string::npos) << o.out;
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    EXPECT_FALSE(fs::exists(dir_ / "run.mp4"));
  }
  for (const char* name : {"PLOVIKA_HOST", "PLOVIKA_KEYS", "PLOVIKA_CARD", "PLOVIKA_GUS_DMA"}) {
    EXPECT_NE(host::settings_help().find("  " + std::string(name) + " "), std::string::npos)
        << name;
  }
}

TEST_F(ExeTest, MissingOwnFileIsRuntimeError2InTextMode) {
  fs::copy_file(kIntroExe, dir_ / "OTHER.EXE");
  struct Case {
    std::string program, cwd;
  } cases[] = {
      {(dir_ / "OTHER.EXE").string(), dir_.string()},  // a copy under another name
      {kIntroExe, dir_.string()},                      // started from another folder
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "out");
    Outcome o = run(c.program, c.cwd, {{"PLOVIKA_SHOTS", "40"}});
    EXPECT_EQ(o.status, 2) << c.program << " in " << c.cwd << ": " << o.err;
    EXPECT_NE(o.out.find("\nRuntime error 2 at "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("No Sound Card Found."), std::string::npos);
    EXPECT_EQ(o.out.find("Thank you for watching!"), std::string::npos)
        << "no end screen after an error";
    // The last retrace before the error shows the text screen: a 720-dot-wide picture.
    std::string png = plovika::test_support::slurp((dir_ / "out" / "frame-000040.png").string());
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(uint8_t(png[18]) << 8 | uint8_t(png[19]), 720) << "still in text mode";
  }
}

TEST_F(ExeTest, TruncatedTailIsRuntimeError100) {
  // The folder holds a PLOVIKA.EXE that ends inside its data tail.
  std::ifstream in(kIntroExe, std::ios::binary);
  std::string head(100000, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  std::ofstream(dir_ / "PLOVIKA.EXE", std::ios::binary) << head;
  Outcome o = run(kIntroExe, dir_.string(), {});
  EXPECT_EQ(o.status, 100) << o.err;
  EXPECT_NE(o.out.find("Runtime error 100 at "), std::string::npos) << o.out;
}

TEST_F(ExeTest, BuiltFileCarriesTheTailAtItsEnd) {
  std::ifstream in(kIntroExe, std::ios::binary | std::ios::ate);
  auto size = static_cast<size_t>(in.tellg());
  ASSERT_GT(size, 186701u);
  size_t tail = size - 186701, module = size - 99304;
  EXPECT_EQ(module - tail, 87397u);
  std::string bytes(size, '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  auto word = [&](size_t at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; };
  EXPECT_EQ(word(tail + 768), 320);
  EXPECT_EQ(uint8_t(bytes[tail + 770]), 192);
  EXPECT_EQ(word(tail + 62211), 246);
  EXPECT_EQ(word(tail + 73530), 282);
  EXPECT_EQ(word(tail + 81711), 153);
  EXPECT_EQ(bytes.substr(module + 1080, 4), "M.K.");
}

}  // namespace
}  // namespace plovika::intro
