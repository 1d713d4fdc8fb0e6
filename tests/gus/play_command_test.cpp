// plovika-play on the hardware-voice card, as a user runs it: 4-, 6- and 8-channel modules built
// in the test rendered at the card's own rate up to the end of their first pass, the trace of
// what the voices were told, and the Sound Blaster's refusal of six channels.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixtures/module_writer.h"
#include "sound/gus/gus_pitch.h"
#include "tests/support/play_command.h"

namespace plovika::test {
namespace {

using test_support::line_count;
using test_support::Outcome;
using test_support::read_wav;
using test_support::run_play;
using test_support::Wav;

// One pattern at speed 1 with a tone on the last channel: the first pass is 64 ticks.
ModuleWriter quick_song(const char* tag, int channels) {
  ModuleWriter w(tag, channels);
  w.sample(1) = square_sample();
  w.cell(0, 0, 0) = {0, 0, 0xF, 0x01};
  w.cell(0, 0, channels - 1) = {428, 1};
  return w;
}

// The first tick comes on the 21st clock interrupt and its update phase five later; 64 ticks of
// 20.48 interrupts on, the update phase of the second pass's first tick ends the first.
constexpr double kQuickPassSeconds = (21 + 5 + 64 * 20.48) / 1024;

TEST(GusPlayCommand, RendersFourSixAndEightChannelsAtTheCardsRateToTheFirstPassEnd) {
  struct Case {
    const char* tag;
    int channels;
  } cases[] = {{"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}};
  for (const Case& c : cases) {
    TempModule file(quick_song(c.tag, c.channels));
    std::string wav = file.dir() + "/out.wav";
    // No --card: the hardware-voice card is the default.
    Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --wav " + wav);
    ASSERT_EQ(o.status, 0) << c.tag << ": " << o.err;
    EXPECT_TRUE(o.out.empty());
    Wav w = read_wav(wav);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.channels, 2);
    EXPECT_NEAR(w.seconds(), kQuickPassSeconds, 0.002) << c.tag;
    size_t loud = 0;
    for (int16_t s : w.samples) loud += s != 0;
    EXPECT_GT(loud, w.samples.size() * 9 / 10) << c.tag << ": the tone plays throughout";
  }
}

TEST(GusPlayCommand, TraceHasALinePerChannelAfterEachUpdatePhase) {
  TempModule file(quick_song("6CHN", 6));
  Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --trace --wav /dev/null");
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(line_count(o.out), 1 + 64 * 6);
  std::istringstream in(o.out);
  std::string header, line;
  std::getline(in, header);
  EXPECT_EQ(header, "tick\torder\trow\ttick_in_row\tchannel\tperiod\thz\tvolume\tsample\tplaying");
  GusFrequencyTable table;
  table.build();
  const uint64_t hz = (table[428] >> 1) * 44100 / 512;
  int row = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int tick, order, r, tick_in_row, channel, period, volume, sample, playing;
    uint64_t h;
    f >> tick >> order >> r >> tick_in_row >> channel >> period >> h >> volume >> sample >> playing;
    ASSERT_EQ(r, row) << line;
    EXPECT_EQ(order, 0);
    EXPECT_EQ(tick_in_row, 0) << "speed 1: every tick is a row";
    if (channel == 5) {
      EXPECT_EQ(period, 428) << line;
      EXPECT_EQ(h, hz) << line;
      EXPECT_EQ(volume, 64) << line;
      EXPECT_EQ(sample, 1) << line;
      EXPECT_EQ(playing, 1) << line;
    } else {
      EXPECT_EQ(period, 0) << line;
      EXPECT_EQ(playing, 0) << line;
    }
    if (channel == 5) ++row;
  }
}

TEST(GusPlayCommand, TheSoundBlasterRefusesSixChannelsAndSaysWhoPlaysThem) {
  TempModule file(quick_song("6CHN", 6));
  std::string song = file.dir() + "/" + file.name();
  for (const char* card : {"sbpro", "sb"}) {
    Outcome o = run_play(file.dir(), song + " --card " + card + " --wav " + file.dir() + "/x.wav");
    EXPECT_EQ(o.status, 1) << card;
    EXPECT_EQ(line_count(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("6-channel"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--card gus"), std::string::npos) << o.err;
  }
  Outcome unknown = run_play(file.dir(), song + " --card gus --wav " + file.dir() + "/x.wav");
  EXPECT_EQ(unknown.status, 0) << unknown.err;
}

TEST(GusPlayCommand, HelpSaysTheHardwareVoiceCardIsTheDefault) {
  Outcome o = run_play("/tmp", "--help");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("gus (the default)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("44,100 Hz"), std::string::npos);
}

}  // namespace
}  // namespace plovika::test
