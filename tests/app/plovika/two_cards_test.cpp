// PLOVIKA.EXE on the default machine, which has both cards: the intro takes the gus card,
// and whichever card plays, the one idling beside it changes no byte of the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/intro_exe.h"
#include "tests/support/process.h"

namespace plovika::intro {
namespace {

namespace fs = std::filesystem;
using plovika::test_support::Outcome;
using plovika::test_support::run_process;
using plovika::test_support::slurp;
using Env = std::map<std::string, std::string>;

using test_support::kIntroExe;

class TwoCards : public test_support::IntroExeTest {
 protected:
  // A short run: the title, the logo and a few seconds of the fire, then Esc and its fade.
  Outcome run(const std::string& name, Env env) {
    const fs::path out = dir_ / name;
    fs::create_directories(out);
    env.emplace("PLOVIKA_HOST", "headless");
    env.emplace("PLOVIKA_KEYS", "3:space 12:esc");
    env.emplace("PLOVIKA_OUT", out.string());
    return run_process(kIntroExe, {}, env, PLOVIKA_BINARY_DIR, out.string());
  }
  std::string wav_of(const std::string& name) const {
    return slurp((dir_ / name / "audio.wav").string());
  }
};

bool has_sound(const std::string& wav) {
  return wav.size() > 44 && std::any_of(wav.begin() + 44, wav.end(), [](char c) { return c; });
}

TEST_F(TwoCards, TheDefaultMachineHasBothAndTheIntroTakesTheGusCard) {
  Outcome o = run("default", {});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\u2261 Gravis Ultrasound Detected!"), std::string::npos) << o.out;
  EXPECT_TRUE(has_sound(wav_of("default")));
  Outcome sb = run("sbpro", {{"PLOVIKA_CARD", "sbpro"}});
  EXPECT_EQ(sb.status, 0) << sb.err;
  EXPECT_NE(sb.out.find("\u2261 Sound Blaster PRO/16 Deteted!"), std::string::npos) << sb.out;
  EXPECT_TRUE(has_sound(wav_of("sbpro")));
}

TEST_F(TwoCards, AnIdleCardBesideThePlayingOneChangesNoByte) {
  struct Case {
    const char* name;
    Env both, alone;
  } cases[] = {
      {"sb",
       {{"BLASTER", "A220 I7 D1 T4"}, {"PLOVIKA_CARD", "gus+sbpro"}},
       {{"BLASTER", "A220 I7 D1 T4"}, {"PLOVIKA_CARD", "sbpro"}}},
      {"gus",
       {{"ULTRASND", "240,5,5,11,7"}, {"PLOVIKA_CARD", "gus+sbpro"}},
       {{"ULTRASND", "240,5,5,11,7"}, {"PLOVIKA_CARD", "gus"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string both = std::string(c.name) + "-both", alone = std::string(c.name) + "-alone";
    Outcome a = run(both, c.both), b = run(alone, c.alone);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    const std::string wav = wav_of(both);
    ASSERT_TRUE(has_sound(wav));
    EXPECT_TRUE(wav == wav_of(alone)) << "the files differ";
  }
}

// Two cards on one interrupt line, DMA channel or port cannot both work: the run is refused
// before it starts, in one line naming both devices.
TEST_F(TwoCards, ASharedLineChannelOrPortIsRefusedBeforeTheRun) {
  struct Case {
    Env env;
    const char* named;
  } cases[] = {
      {{{"PLOVIKA_SB_IRQ", "11"}},
       "the Sound Blaster and the gus card cannot share interrupt line 11"},
      {{{"PLOVIKA_SB_DMA", "3"}, {"PLOVIKA_GUS_DMA", "3"}},
       "the Sound Blaster and the gus card cannot share DMA channel 3"},
      {{{"PLOVIKA_SB_PORT", "240"}}, "\"Sound Blaster\" has it"},
  };
  for (const Case& c : cases) {
    Outcome o = run("clash", c.env);
    EXPECT_EQ(o.status, 2) << c.named << ": " << o.err;
    EXPECT_EQ(o.out, "") << "the program did not start";
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
}

}  // namespace
}  // namespace plovika::intro
