// A module built in the test, played by the Sound Blaster player through the emulated card
// and measured in the PCM the host receives: pitch, row timing, and where each channel is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound/tables.h"
#include "tests/sb/sb_rig.h"

namespace plovika {
namespace {

using sbtest::crossing_rate;
using sbtest::first_sound;
using sbtest::Rig;

double energy(const std::vector<int16_t>& s) {
  double e = 0;
  for (int16_t v : s) e += std::abs(v);
  return e;
}

TEST(EndToEnd, NoteComesOutAtThePitchOfItsStep) {
  struct Case {
    SoundCard model;
    uint8_t card;
    uint16_t rate;
  } cases[] = {
      {kCardSb, kCardSb, 22000},
      {kCardSb, kCardSb, 11025},
      {kCardSbPro, kCardSbPro, 22000},
  };
  for (const Case& c : cases) {
    // Long enough not to wrap while it is measured: a loop's wrap drops the overshoot and
    // restarts its step, which shifts the pitch of short loops a little.
    test::ModuleWriter w;
    w.sample(1) = sbtest::square_sample(32000, false);
    w.cell(0, 0, 0) = {428, 1, 0, 0};
    Rig rig(w, c.model, c.card, c.rate);
    rig.play(2.5);
    uint16_t step = step_from_period(step_constant(c.rate), 428);
    ASSERT_EQ(rig.p.seq().channel[0].step, step);
    // The step moves step/256 sample bytes per output sample, at the rate the card really
    // plays (its time constant's), through a 32-byte period.
    double expected = step / 256.0 * rig.card_frame_rate() / 32;
    std::vector<int16_t> left = rig.side(0);
    size_t from = first_sound(left);
    ASSERT_LT(from, left.size());
    double measured = crossing_rate(left, from + 1000, static_cast<size_t>(rig.card_frame_rate()),
                                    rig.card_frame_rate());
    EXPECT_NEAR(measured, expected, expected * 0.002) << c.rate << " card " << int{c.card};
    rig.p.SbStop();
  }
}

TEST(EndToEnd, RowsStartAt51Point2TicksPerSecond) {
  // A short click on every row of channel 1 at speed 6.
  test::ModuleWriter w;
  test::SampleSpec click{.words = 50, .volume = 64};
  click.data.assign(100, 100);
  w.sample(1) = click;
  for (int row = 0; row < 64; ++row) w.cell(0, row, 1) = {428, 1, 0, 0};
  Rig rig(w, kCardSbPro, kCardSbPro);
  rig.play(3.0);
  std::vector<int16_t> right = rig.side(1);
  std::vector<size_t> onsets;
  for (size_t i = 1; i < right.size(); ++i) {
    if (right[i] != 0 && right[i - 1] == 0) onsets.push_back(i);
  }
  ASSERT_GE(onsets.size(), 20u);
  const double row_seconds = 6 * 20 / 1024.0;
  double spanned = static_cast<double>(onsets[20] - onsets[0]) / rig.card_frame_rate();
  EXPECT_NEAR(spanned / 20, row_seconds, 0.0002);
  for (size_t k = 1; k < onsets.size(); ++k) {
    double gap = static_cast<double>(onsets[k] - onsets[k - 1]) / rig.card_frame_rate();
    EXPECT_NEAR(gap, row_seconds, 0.001) << k;  // jitter: a few bytes of the card's progress
  }
  rig.p.SbStop();
}

TEST(EndToEnd, ChannelsLandOnTheirSides) {
  struct Case {
    SoundCard model;
    uint8_t card;
    int channel;
    bool left, right;
  } cases[] = {
      {kCardSbPro, kCardSbPro, 0, true, false}, {kCardSbPro, kCardSbPro, 1, false, true},
      {kCardSbPro, kCardSbPro, 2, false, true}, {kCardSbPro, kCardSbPro, 3, true, false},
      {kCardSb, kCardSb, 0, true, true},        {kCardSb, kCardSb, 3, true, true},
  };
  for (const Case& c : cases) {
    test::ModuleWriter w;
    w.sample(1) = sbtest::square_sample();
    w.cell(0, 0, c.channel) = {428, 1, 0, 0};
    Rig rig(w, c.model, c.card);
    rig.play(0.6);
    double left = energy(rig.side(0)), right = energy(rig.side(1));
    EXPECT_EQ(left > 0, c.left) << "channel " << c.channel << " card " << int{c.card};
    EXPECT_EQ(right > 0, c.right) << "channel " << c.channel << " card " << int{c.card};
    if (c.left && c.right) {
      EXPECT_EQ(left, right);
    }
    rig.p.SbStop();
  }
}

TEST(EndToEnd, HighNoteOnAShortLoopAtALowRatePlaysOn) {
  // At 4,000 Hz the highest note moves 15 bytes per output sample, more than its 8-byte loop.
  test::ModuleWriter w;
  test::SampleSpec s{.words = 4, .volume = 64, .loop_start_words = 0, .loop_length_words = 4};
  s.data = {100, 100, 100, 100, 156, 156, 156, 156};
  w.sample(1) = s;
  w.cell(0, 0, 0) = {56, 1, 0, 0};
  Rig rig(w, kCardSb, kCardSb, 4000);
  rig.play(1.0);
  EXPECT_GE(rig.p.seq().channel[0].step >> 8, 8);
  EXPECT_NE(rig.p.seq().channel[0].sample, 0);  // still looping
  EXPECT_GT(energy(rig.side(0)), 0);
  rig.p.SbStop();
}

TEST(EndToEnd, StopLeavesSilence) {
  test::ModuleWriter w;
  w.sample(1) = sbtest::square_sample();
  w.cell(0, 0, 0) = {428, 1, 0, 0};
  Rig rig(w, kCardSbPro, kCardSbPro);
  rig.play(0.5);
  ASSERT_GT(energy(rig.side(0)), 0);
  rig.p.SbStop();
  size_t stopped = rig.host.frames();
  rig.m.advance(kSecond / 2);
  rig.m.sound_blaster()->render_to_now();
  for (size_t i = stopped; i < rig.host.frames(); ++i) {
    ASSERT_EQ(rig.host.left(i), 0) << i;
    ASSERT_EQ(rig.host.right(i), 0) << i;
  }
}

}  // namespace
}  // namespace plovika
