// The installed tree as a user gets it from `cmake --install`: the launcher, the player, the
// program in its own folder and the documents, and the launcher started headless from another
// folder, by its path and through a link, with its outputs where the user asked for them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/process.h"

namespace plovika {
namespace {

namespace fs = std::filesystem;
using test_support::Outcome;
using test_support::run_process;
using test_support::slurp;

class InstalledTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("plovika-install-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "user");
    install_ = run_process(
        PLOVIKA_CMAKE_COMMAND,
        {"--install", PLOVIKA_BINARY_DIR, "--prefix", (root_ / "prefix").string()}, {},
        root_.string(), root_.string());
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }

  void SetUp() override { ASSERT_EQ(install_.status, 0) << install_.out << install_.err; }

  static fs::path prefix() { return root_ / "prefix"; }

  // The intro to its end screen in a few seconds, with no display and no video.
  static Outcome launch(const fs::path& launcher, const fs::path& cwd) {
    return run_process(launcher.string(), {},
                       {{"PLOVIKA_KEYS", "3:space 10:esc"},
                        {"PLOVIKA_CARD", "none"},
                        {"PLOVIKA_OUT", "shots"},
                        {"PLOVIKA_SHOTS", "300"},
                        {"PLOVIKA_VIDEO", ""}},
                       cwd.string(), root_.string());
  }

  static fs::path root_;
  static Outcome install_;
};

fs::path InstalledTree::root_;
Outcome InstalledTree::install_;

TEST_F(InstalledTree, HoldsTheProgramsAndTheDocuments) {
  for (const char* file : {"bin/plovika", "bin/plovika-play", "libexec/plovika/PLOVIKA.EXE"}) {
    EXPECT_EQ(access((prefix() / file).c_str(), X_OK), 0) << file << " is not an executable";
  }
  for (const char* file : {"share/doc/plovika/README.md", "share/doc/plovika/LICENSE"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
  }
  // The program reads its own data tail: the installed copy is the built one, byte for byte.
  EXPECT_EQ(slurp((prefix() / "libexec/plovika/PLOVIKA.EXE").string()),
            slurp(PLOVIKA_BINARY_DIR "/PLOVIKA.EXE"));
}

TEST_F(InstalledTree, LauncherRunsTheIntroFromAnotherFolder) {
  fs::create_directories(root_ / "links");
  fs::create_symlink(prefix() / "bin/plovika", root_ / "links/plovika");
  for (const fs::path& launcher : {prefix() / "bin/plovika", root_ / "links/plovika"}) {
    SCOPED_TRACE(launcher.string());
    fs::remove_all(root_ / "user/shots");
    Outcome o = launch(launcher, root_ / "user");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("No Sound Card Found."), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("Runtime error"), std::string::npos) << "the program found itself";
    // A relative output folder is the user's, not the program's.
    EXPECT_TRUE(fs::exists(root_ / "user/shots/frame-000300.png")) << o.err;
    EXPECT_TRUE(fs::exists(root_ / "user/shots/audio.wav"));
    EXPECT_FALSE(fs::exists(prefix() / "libexec/plovika/shots"));
  }
}

}  // namespace
}  // namespace plovika
