// Host settings from the environment: the machine they describe and the messages for bad ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "host/settings.h"

namespace plovika::host {
namespace {

using Env = std::map<std::string, std::string>;

// Runs read_settings against a map instead of the process's real environment, so a variable set in
// the shell that starts the tests cannot change a result. The lookup hands out pointers into env's
// own strings. In calls such as read({{...}}, error) that map is a temporary, so those pointers
// are good only until the end of the calling statement.
std::optional<Settings> read(const Env& env, std::string& error,
                             const std::vector<std::string>& args = {}) {
  return read_settings(
      [&](const char* name) -> const char* {
        auto it = env.find(name);
        // A name missing from the map gives nullptr, as getenv does for an unset variable, while a
        // name mapped to "" gives an empty string. The tests need the two kept apart: no
        // PLOVIKA_OUT at all is accepted, but an empty one is refused.
        return it == env.end() ? nullptr : it->second.c_str();
      },
      args, error);
}

using Strings = std::vector<std::string>;

// Each case gives the variables set on the host and the whole DOS environment expected from them.
// BLASTER and ULTRASND defaults are made up only when the host sets neither: with BLASTER=A220 I5
// D1 T3 alone, gus stays true yet no ULTRASND line appears. The host's own strings do not choose
// the cards either, so ULTRASND with PLOVIKA_CARD=none passes through while both cards stay out.
TEST(Settings, DosEnvironmentFollowsTheCard) {
  struct Case {
    Env env;
    Strings environment;
    SoundCard card;
    bool gus = false;
  } cases[] = {
      // Both cards, as a well-equipped PC of the time had them.
      {{},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220 I7 D1 T4", "ULTRASND=240,5,5,11,7"},
       kCardSbPro,
       true},
      {{{"PLOVIKA_CARD", "gus+sbpro"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220 I7 D1 T4", "ULTRASND=240,5,5,11,7"},
       kCardSbPro,
       true},
      {{{"PLOVIKA_CARD", "sbpro"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220 I7 D1 T4"},
       kCardSbPro},
      {{{"PLOVIKA_CARD", "sb"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220 I7 D1 T1"},
       kCardSb},
      {{{"PLOVIKA_CARD", "none"}}, {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"}, kCardNone},
      {{{"PLOVIKA_SB_PORT", "260"}, {"PLOVIKA_SB_IRQ", "5"}, {"PLOVIKA_SB_DMA", "3"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A260 I5 D3 T4", "ULTRASND=240,5,5,11,7"},
       kCardSbPro,
       true},
      {{{"PLOVIKA_CARD", "sbpro"}, {"PLOVIKA_SB_PORT", "240"}, {"PLOVIKA_SB_DMA", "3"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A240 I7 D3 T4"},
       kCardSbPro},
      // The host's own values go through unchanged, and then no default is made up.
      {{{"BLASTER", "A220 I5 D1 T3"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220 I5 D1 T3"},
       kCardSbPro,
       true},
      {{{"ULTRASND", "240,3,3,11,5"}, {"PLOVIKA_CARD", "none"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "ULTRASND=240,3,3,11,5"},
       kCardNone},
      {{{"ULTRASND", "240,3,3,11,5"}, {"BLASTER", "A220"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220", "ULTRASND=240,3,3,11,5"},
       kCardSbPro,
       true},
      // The gus card alone, with ULTRASND for wherever it was put.
      {{{"PLOVIKA_CARD", "gus"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "ULTRASND=240,5,5,11,7"},
       kCardNone,
       true},
      {{{"PLOVIKA_CARD", "gus"}, {"PLOVIKA_GUS_PORT", "220"}, {"PLOVIKA_GUS_DMA", "1"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "ULTRASND=220,1,1,11,7"},
       kCardNone,
       true},
      {{{"PLOVIKA_CARD", "gus"}, {"BLASTER", "A220 I7 D1 T4"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "BLASTER=A220 I7 D1 T4"},
       kCardNone,
       true},
      {{{"PLOVIKA_CARD", "gus"}, {"ULTRASND", "260,3,3,5,5"}},
       {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "ULTRASND=260,3,3,5,5"},
       kCardNone,
       true},
  };
  for (const Case& c : cases) {
    std::string error;
    auto s = read(c.env, error);
    // An ASSERT rather than an EXPECT, because the lines below dereference s, which is empty when
    // the settings are refused.
    ASSERT_TRUE(s) << error;
    // Compares whole vectors, so the order counts as well: COMSPEC, PATH, then BLASTER before
    // ULTRASND. An extra line fails as surely as a missing one.
    EXPECT_EQ(s->config.environment, c.environment);
    EXPECT_EQ(s->config.sound_blaster, c.card);
    EXPECT_EQ(s->config.gus, c.gus);
  }
}

TEST(Settings, HostValues) {
  std::string error;
  auto s = read({{"PLOVIKA_HOST", "headless"},
                 {"PLOVIKA_OUT", "/tmp/x"},
                 {"PLOVIKA_SHOTS", "30, 2,7,2"},
                 {"PLOVIKA_TIMEOUT", "1.5"},
                 {"PLOVIKA_CPU", "8086"},
                 {"PLOVIKA_TIME", "23:59:58"},
                 {"PLOVIKA_KEYS", "1:esc"},
                 {"PLOVIKA_SB_PORT", "260"}},
                error, {"-s", "x y"});
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->kind, HostKind::kHeadless);
  EXPECT_EQ(s->host.out_dir, "/tmp/x");
  // The list comes back sorted, with duplicates dropped and the space after a comma accepted: "30,
  // 2,7,2" becomes 2, 7, 30.
  EXPECT_EQ(s->host.shots, (std::vector<uint64_t>{2, 7, 30}));
  // The timeout is in seconds and keeps its fraction: 1.5 is 1500 ms.
  EXPECT_EQ(s->host.timeout, 1500 * kMillisecond);
  EXPECT_TRUE(s->config.cpu_8086);
  // Time of day is counted from midnight: 82800 + 3540 + 58 = 86398 seconds, two short of a full
  // day.
  EXPECT_EQ(s->time_of_day, (23 * 3600 + 59 * 60 + 58) * kSecond);
  // The single entry "1:esc" expands to two elements.
  EXPECT_EQ(s->host.keys.size(), 2u);
  // Ports are read as hexadecimal without a prefix, so "260" means 0x260, which is 608 in decimal.
  EXPECT_EQ(s->config.sb_port, 0x260);
  // Arguments are joined with one space and no quoting, so the space inside "x y" can no longer be
  // told from the one between arguments.
  EXPECT_EQ(s->config.command_line, "-s x y");

  // An empty environment is valid, and the settings checked here then test false instead of taking
  // a made-up value.
  auto plain = read({}, error);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->kind);
  EXPECT_FALSE(plain->time_of_day);
  EXPECT_FALSE(plain->host.timeout);
  EXPECT_FALSE(plain->config.cpu_8086);
  EXPECT_EQ(plain->config.command_line, "");
}

// Each case has one thing wrong. The bad PLOVIKA_SHOTS lists come with a PLOVIKA_OUT because shots
// without a folder are refused on their own account, as the case naming PLOVIKA_OUT shows. A clash
// may also come from a default: PLOVIKA_GUS_DMA=1 alone fails because both cards are fitted by
// default and the Sound Blaster is on channel 1.
TEST(Settings, BadValuesAreRefusedByName) {
  struct Case {
    Env env;
    const char* named;
  } cases[] = {
      {{{"PLOVIKA_HOST", "tty"}}, "PLOVIKA_HOST=\"tty\""},
      {{{"PLOVIKA_KEYS", "1:esc 2:nope"}}, "\"2:nope\""},
      {{{"PLOVIKA_SHOTS", "1,x"}, {"PLOVIKA_OUT", "o"}}, "PLOVIKA_SHOTS"},
      {{{"PLOVIKA_SHOTS", "1,,2"}, {"PLOVIKA_OUT", "o"}}, "PLOVIKA_SHOTS"},
      {{{"PLOVIKA_SHOTS", "-1"}, {"PLOVIKA_OUT", "o"}}, "PLOVIKA_SHOTS"},
      {{{"PLOVIKA_SHOTS", "1"}}, "PLOVIKA_OUT"},
      {{{"PLOVIKA_TIMEOUT", "0"}}, "PLOVIKA_TIMEOUT"},
      {{{"PLOVIKA_TIMEOUT", "soon"}}, "PLOVIKA_TIMEOUT"},
      {{{"PLOVIKA_CPU", "286"}}, "PLOVIKA_CPU"},
      {{{"PLOVIKA_CARD", "gravis"}}, "PLOVIKA_CARD"},
      {{{"PLOVIKA_GUS_PORT", "388"}}, "PLOVIKA_GUS_PORT"},
      {{{"PLOVIKA_GUS_PORT", "245"}}, "PLOVIKA_GUS_PORT"},
      {{{"PLOVIKA_GUS_DMA", "8"}}, "PLOVIKA_GUS_DMA"},
      {{{"PLOVIKA_SB_PORT", "22g"}}, "PLOVIKA_SB_PORT"},
      {{{"PLOVIKA_SB_PORT", "10000"}}, "PLOVIKA_SB_PORT"},
      {{{"PLOVIKA_SB_IRQ", "16"}}, "PLOVIKA_SB_IRQ"},
      {{{"PLOVIKA_SB_DMA", "5"}}, "PLOVIKA_SB_DMA"},
      {{{"PLOVIKA_TIME", "24:00:00"}}, "PLOVIKA_TIME"},
      {{{"PLOVIKA_TIME", "1:2:3"}}, "PLOVIKA_TIME"},
      // A sign would make the clock read before midnight of its first day.
      {{{"PLOVIKA_TIME", "-3:59:59"}}, "PLOVIKA_TIME"},
      {{{"PLOVIKA_SCALE", "big"}}, "PLOVIKA_SCALE"},
      // The two cards of one machine each need their own DMA channel.
      {{{"PLOVIKA_GUS_DMA", "1"}}, "cannot share DMA channel 1"},
      {{{"PLOVIKA_SB_DMA", "3"}, {"PLOVIKA_GUS_DMA", "3"}, {"PLOVIKA_CARD", "gus+sbpro"}},
       "cannot share DMA channel 3"},
      // And their own interrupt line: the gus card's is 11.
      {{{"PLOVIKA_SB_IRQ", "11"}},
       "PLOVIKA_SB_IRQ: the Sound Blaster and the gus card cannot share "
       "interrupt line 11"},
      // An empty folder name would write nothing and say nothing.
      {{{"PLOVIKA_OUT", ""}}, "PLOVIKA_OUT=\"\": want a folder's name"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by the case before cannot satisfy the searches below.
    std::string error;
    EXPECT_FALSE(read(c.env, error)) << c.named;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(error.rfind("PLOVIKA_", 0), 0u) << "a refusal starts with what it names: " << error;
  }
}

// A video name ffmpeg could not record into is refused before the run, by what is wrong
// with it; an empty one records no video.
TEST(Settings, AVideoNameIsCheckedBeforeTheRun) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::string dir = testing::TempDir() + "/plovika-video-" + std::to_string(getpid());
  // Makes dir and, inside it, a folder whose name ends like a video's, to show that a good
  // extension does not get a folder accepted.
  std::filesystem::create_directories(dir + "/folder.mp4");
  struct Case {
    std::string video;
    const char* reason;  // empty: accepted
  } cases[] = {
      {"", ""},
      {dir + "/v.mp4", ""},
      {dir + "/.mkv", ""},
      {"relative.mkv", ""},
      {dir + "/missing/v.mp4", "no folder "},
      {dir + "/v", "want a file name with an extension"},
      {dir + "/v.", "want a file name with an extension"},
      {dir, "is a folder"},
      {dir + "/", "is a folder"},
      {dir + "/folder.mp4", "is a folder"},
      {"/dev/null", "not of a device"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto s = read({{"PLOVIKA_VIDEO", c.video}}, error);
    if (*c.reason == '\0') {
      ASSERT_TRUE(s) << c.video << ": " << error;
      EXPECT_EQ(s->host.video_file, c.video);
      continue;
    }
    EXPECT_FALSE(s) << c.video;
    // The message must open with the setting and the value exactly as given, then the reason.
    EXPECT_EQ(error.rfind("PLOVIKA_VIDEO=\"" + c.video + "\": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

// A refusal names the rule, not just the value: the range or form the setting takes.
TEST(Settings, RefusalsStateTheRule) {
  struct Case {
    Env env;
    const char* rule;
  } cases[] = {
      {{{"PLOVIKA_SHOTS", "0"}, {"PLOVIKA_OUT", "o"}}, "from 1"},
      {{{"PLOVIKA_SHOTS", "5,0,9"}, {"PLOVIKA_OUT", "o"}}, "from 1"},
      {{{"PLOVIKA_TIMEOUT", "1e20"}}, "below 1000000"},
      {{{"PLOVIKA_TIMEOUT", "1000000"}}, "below 1000000"},
      {{{"PLOVIKA_SB_PORT", "10000"}}, "from 100 to 3F0"},
      // Ports another device has: the VGA's, the gus card's when both cards are fitted.
      {{{"PLOVIKA_SB_PORT", "3C0"}}, "\"VGA\" has it"},
      {{{"PLOVIKA_SB_PORT", "3D0"}}, "\"VGA\" has it"},
      {{{"PLOVIKA_SB_PORT", "240"}}, "\"Sound Blaster\" has it"},
      {{{"PLOVIKA_SB_PORT", "340"}}, "\"Sound Blaster\" has it"},  // the gus card's 342h to 347h
      {{{"PLOVIKA_GUS_PORT", "220"}}, "PLOVIKA_GUS_PORT=\"220\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(read(c.env, error)) << c.rule;
    EXPECT_NE(error.find(c.rule), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(read({{"PLOVIKA_SB_PORT", "260"}}, error)) << error;
  EXPECT_TRUE(read({{"PLOVIKA_SB_PORT", "240"}, {"PLOVIKA_CARD", "sbpro"}}, error)) << error;
  EXPECT_TRUE(read({{"PLOVIKA_SB_IRQ", "11"}, {"PLOVIKA_CARD", "sbpro"}}, error)) << error;
  EXPECT_TRUE(read({{"PLOVIKA_TIMEOUT", "999999.5"}}, error)) << error;
}

}  // namespace
}  // namespace plovika::host
