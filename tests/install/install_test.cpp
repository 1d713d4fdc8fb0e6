// The installed tree as a user gets it from `cmake --install`: the launcher, the player, the
// program in its own folder and the documents, and the launcher started headless from another
// folder, by its path and through a link, with its outputs where the user asked for them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

  // The options that plovika-play's --help names, long and short.
  static std::vector<std::string> help_options() {
    Outcome help = run_process((prefix() / "bin/plovika-play").string(), {"--help"}, {},
                               root_.string(), root_.string());
    std::vector<std::string> options;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  -", 0) != 0) continue;  // an option's line starts with it
      std::istringstream words(line);
      for (std::string word; words >> word && word[0] == '-';) {
        if (word.back() == ',') word.pop_back();
        options.push_back(word);
      }
    }
    return options;
  }

  // What the installed completion offers for the words typed, the last being completed.
  static std::string complete(const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& w : words) array += " '" + w + "'";
    const std::string script =
        "source '" + (prefix() / "share/bash-completion/completions/plovika-play").string() +
        "'; COMP_WORDS=(" + array + "); COMP_CWORD=" + std::to_string(words.size() - 1) +
        "; _plovika_play; echo \"${COMPREPLY[*]}\"";
    Outcome o = run_process("/bin/bash", {"-c", script}, {}, (root_ / "user").string(),
                            root_.string());
    EXPECT_EQ(o.status, 0) << o.err;
    return o.out.substr(0, o.out.find('\n'));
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

// The manual pages render with man and pass mandoc's lint; each names every option that
// --help names, as the completion offers each.
TEST_F(InstalledTree, ManualPagesAndCompletionNameEveryOption) {
  const fs::path play_page = prefix() / "share/man/man1/plovika-play.1";
  const fs::path intro_page = prefix() / "share/man/man6/plovika.6";
  std::map<fs::path, std::string> shown;
  for (const fs::path& page : {play_page, intro_page}) {
    SCOPED_TRACE(page.string());
    Outcome man = run_process("/usr/bin/man", {"-l", page.string()},
                              {{"LC_ALL", "C"}, {"MANWIDTH", "80"}, {"PATH", "/usr/bin:/bin"}},
                              root_.string(), root_.string());
    EXPECT_EQ(man.status, 0) << man.err;
    EXPECT_EQ(man.err, "");
    EXPECT_NE(man.out.find("NAME"), std::string::npos) << man.out;
    EXPECT_NE(man.out.find(PLOVIKA_VERSION_TEXT), std::string::npos) << "the build's version";
    shown[page] = man.out;
    if (access("/usr/bin/mandoc", X_OK) == 0) {
      Outcome lint = run_process("/usr/bin/mandoc", {"-Tlint", page.string()}, {}, root_.string(),
                                 root_.string());
      EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
      EXPECT_EQ(lint.out + lint.err, "");
    }
  }
  const std::vector<std::string> options = help_options();
  ASSERT_GT(options.size(), 15u);
  const std::string offered = " " + complete({"plovika-play", "-"}) + " ";
  for (const std::string& option : options) {
    EXPECT_NE(shown[play_page].find(option), std::string::npos) << option << " not in the page";
    EXPECT_NE(offered.find(" " + option + " "), std::string::npos) << option << ": " << offered;
  }
  EXPECT_NE(shown[intro_page].find("PLOVIKA_GUS_DMA"), std::string::npos);
}

// The completion offers the cards after --card (and after --card=), files elsewhere.
TEST_F(InstalledTree, CompletionOffersTheCardsAfterCard) {
  EXPECT_EQ(complete({"plovika-play", "--card", ""}), "gus sb sbpro none");
  EXPECT_EQ(complete({"plovika-play", "song.mod", "--card", "sb"}), "sb sbpro");
  EXPECT_EQ(complete({"plovika-play", "--card", "=", "s"}), "sb sbpro");
  EXPECT_EQ(complete({"plovika-play", "--sh"}), "--shuffle");
  std::ofstream(root_ / "user/SONG.MOD") << "x";
  EXPECT_EQ(complete({"plovika-play", "--card", "gus", "SO"}), "SONG.MOD");
  EXPECT_EQ(complete({"plovika-play", "--", "-"}), "") << "after --, only files";
}

// --help says what the intro and the launcher take, and runs nothing: no output folder, no
// headless run.
TEST_F(InstalledTree, LauncherHelpRunsNothing) {
  Outcome o = run_process((prefix() / "bin/plovika").string(), {"--help"},
                          {{"PLOVIKA_VIDEO", "x.mp4"}}, (root_ / "user").string(), root_.string());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find("PLOVIKA_CARD "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("the launcher"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find((root_ / "user/plovika-out").string()), std::string::npos) << o.out;
  EXPECT_FALSE(fs::exists(root_ / "user/plovika-out"));
  EXPECT_FALSE(fs::exists(root_ / "user/x.mp4"));
}

}  // namespace
}  // namespace plovika
