// The text start-up: the set-up switch, the processor prompt and the autodetection lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intro/autodetect.h"
#include "intro/startup.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace plovika::intro {
namespace {

struct ConsoleLog : HostSink {
  std::string text;
  void console(std::string_view utf8) override { text += utf8; }
};

std::vector<uint8_t> tail(const std::string& s) {
  std::vector<uint8_t> t{static_cast<uint8_t>(s.size())};
  t.insert(t.end(), s.begin(), s.end());
  t.push_back('\r');
  return t;
}

TEST(SetupSwitch, FoundAnywhereInTheTail) {
  struct Case {
    const char* tail;
    bool expected;
  } cases[] = {
      {" -s", true}, {" /S", true},  {" /s", true}, {" -S", true}, {" x-sound", true},
      {" s", false}, {" -x", false}, {"", false},   {" -", false}, {" s-", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_setup_switch(tail(c.tail)), c.expected) << c.tail;
  // A switch behind the tail's length does not count.
  std::vector<uint8_t> stale = {1, ' ', '-', 's', '\r'};
  EXPECT_FALSE(has_setup_switch(stale));
}

TEST(SetupSwitch, TailComesFromTheCommandLine) {
  MachineConfig cfg;
  cfg.command_line = "-s";
  Machine m(cfg);
  EXPECT_TRUE(has_setup_switch(m.dos().command_tail()));
  Machine plain;
  EXPECT_FALSE(has_setup_switch(plain.dos().command_tail()));
}

struct DetectCase {
  std::vector<std::string> env;
  SoundConfig expected;
  const char* line;
};

TEST(Autodetect, CardsFromTheEnvironment) {
  const DetectCase cases[] = {
      {{"BLASTER=A220 I5 D1 T4", "ULTRASND=240,5,5,11,7"},
       {kCardGus, 0, 5, 0x240, 0},
       "\u2261 Gravis Ultrasound Detected!"},
      {{"BLASTER=A220 I7 D1 T1"}, {kCardSb, 7, 1, 0x220, 22000}, "\u2261 Sound Blaster Detected."},
      {{"BLASTER=A220 I7 D1 T6"},
       {kCardSbPro, 7, 1, 0x220, 22000},
       "\u2261 Sound Blaster PRO/16 Deteted!"},
      // A two-digit IRQ shifts the later fields: DMA from the letter D, type from the letter T.
      {{"BLASTER=A220 I10 D1 T6"},
       {kCardSbPro, 1, 'D' - 48, 0x220, 22000},
       "\u2261 Sound Blaster PRO/16 Deteted!"},
      // The name matches inside another variable's name when that comes first.
      {{"XBLASTER=A240 I5 D3 T1", "BLASTER=A220 I7 D1 T6"},
       {kCardSb, 5, 3, 0x240, 22000},
       "\u2261 Sound Blaster Detected."},
      // A byte that breaks a partial match is not tried as the name's first letter again, so
      // BBLASTER hides nothing; the real entry behind it is found.
      {{"BBLASTER=A240 I5 D3 T1", "BLASTER=A220 I7 D1 T6"},
       {kCardSbPro, 7, 1, 0x220, 22000},
       "\u2261 Sound Blaster PRO/16 Deteted!"},
      // An empty ULTRASND counts as not set.
      {{"ULTRASND=", "BLASTER=A220 I7 D1 T1"},
       {kCardSb, 7, 1, 0x220, 22000},
       "\u2261 Sound Blaster Detected."},
      {{"BLASTER=A2Z0 I7 D1 T4"},
       {kCardSbPro, 7, 1, 0, 22000},
       "\u2261 Sound Blaster PRO/16 Deteted!"},
      // Lower case is upper-cased before the fields are read.
      {{"blaster=a22f i7 d1 t1"}, {kCardSb, 7, 1, 0x22F, 22000}, "\u2261 Sound Blaster Detected."},
      // Too short for the type's position: a blank stands there, which is not "1".
      {{"BLASTER=A220 I7 D1"},
       {kCardSbPro, 7, 1, 0x220, 22000},
       "\u2261 Sound Blaster PRO/16 Deteted!"},
      {{"PATH=C:\\"}, {kCardNone, 0, 0, 0, 0}, "\u2261 No Sound Card Found."},
  };
  for (const DetectCase& c : cases) {
    MachineConfig cfg;
    cfg.environment = c.env;
    Machine m(cfg);
    ConsoleLog log;
    m.attach_host(&log);
    SoundConfig got;
    Autodetect(m, got);
    std::string where = c.env.back();
    EXPECT_EQ(got.card, c.expected.card) << where;
    EXPECT_EQ(got.port, c.expected.port) << where;
    EXPECT_EQ(got.irq, c.expected.irq) << where;
    EXPECT_EQ(got.dma, c.expected.dma) << where;
    EXPECT_EQ(got.rate, c.expected.rate) << where;
    std::string expected = std::string("\u2261 Autodetection in progress....\n") +
                           "\u2261 use -s or /s at command line to run manual setup!\n\n" + c.line +
                           "\n\n";
    EXPECT_EQ(log.text, expected) << where;
  }
}

TEST(ReadEnvVar, ScanRules) {
  MachineConfig cfg;
  cfg.environment = {"COMSPEC=C:\\COMMAND.COM", "ultrasnd=240,5"};
  Machine m(cfg);
  EXPECT_EQ(ReadEnvVar(m, "ultrasnd"), "240,5");
  EXPECT_EQ(ReadEnvVar(m, "COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(ReadEnvVar(m, "BLASTER"), "");
  // The program path behind the block's end is never searched: the count word stops the scan.
  EXPECT_EQ(ReadEnvVar(m, "PLOVIKA"), "");
}

TEST(ReadEnvVar, StopsAfterAThousandBytes) {
  MachineConfig cfg;
  cfg.environment = {"PAD=" + std::string(990, 'x'), "BLASTER=A220 I7 D1 T1"};
  Machine m(cfg);
  EXPECT_EQ(ReadEnvVar(m, "BLASTER"), "");
}

TEST(ParseHexPort, RunTimeNumberSyntax) {
  struct Case {
    const char* chars;
    int16_t value;
  } cases[] = {{"220", 0x220}, {"2Z0", 0}, {"FFF", 0xFFF}, {"2", 2}, {"", 0}, {"2 0", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseHexPort(c.chars), c.value) << c.chars;
}

}  // namespace
}  // namespace plovika::intro
