// plovika-play on the Sound Blaster cards plays a note at the pitch its period gives, 3,579,545 /
// period bytes a second, whatever the rate asked for: the card plays only some rates, and the
// player mixes at the one it plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "fixtures/module_writer.h"
#include "tests/support/play_command.h"

namespace plovika {
namespace {

using test_support::Outcome;
using test_support::read_wav;
using test_support::run_play;
using test_support::Wav;

constexpr double kClock = 3579545;     // sample bytes a second times the period
constexpr int kCycleBytes = 32;        // one cycle of the sine
constexpr double kSkipSeconds = 0.25;  // the song's start

// A looped sine of 32 cycles, half a byte off zero so that no byte is 0, played at
// `period` from the first row for much longer than the render lasts.
test::ModuleWriter sine_song(uint16_t period) {
  test::ModuleWriter w;
  test::SampleSpec s{.words = 16 * kCycleBytes,
                     .volume = 64,
                     .loop_start_words = 0,
                     .loop_length_words = 16 * kCycleBytes};
  for (int i = 0; i < 32 * kCycleBytes; ++i) {
    const double phase = 2 * std::numbers::pi * (i + 0.5) / kCycleBytes;
    s.data.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * std::sin(phase)))));
  }
  w.sample(1) = s;
  w.cell(0, 0, 0) = {period, 1, 0xF, 0x1F};
  return w;
}

// The frequency of the left channel from its rising zero crossings after the start, each
// placed between its two samples: over seconds of cycles, to a few hundredths of a cent.
double measured_hz(const Wav& w) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = static_cast<size_t>(kSkipSeconds * w.rate) + 1; i < w.samples.size() / 2; ++i) {
    const double a = w.samples[2 * (i - 1)], b = w.samples[2 * i];
    if (!(a < 0 && b >= 0)) continue;
    last = static_cast<double>(i - 1) + a / (a - b);
    if (first < 0) first = last;
    ++crossings;
  }
  return crossings > 1 ? (crossings - 1) * w.rate / (last - first) : 0;
}

TEST(PlayPitch, NotesAreInTuneOnBothCardsAtAnyRate) {
  struct Case {
    const char* card;
    const char* rate;  // empty: the default
  } cases[] = {{"sb", ""}, {"sbpro", ""}, {"sb", " --rate 11025"}, {"sbpro", " --rate 11025"}};
  for (const Case& c : cases) {
    for (uint16_t period : {uint16_t{856}, uint16_t{428}, uint16_t{214}, uint16_t{113}}) {
      SCOPED_TRACE(std::string(c.card) + c.rate + " period " + std::to_string(period));
      test::TempModule file(sine_song(period));
      const std::string wav = file.dir() + "/sine.wav";
      Outcome o = run_play(file.dir(), file.dir() + "/" + file.name() + " --card " + c.card +
                                           c.rate + " --seconds 3 --wav " + wav);
      ASSERT_EQ(o.status, 0) << o.err;
      const double hz = measured_hz(read_wav(wav));
      ASSERT_GT(hz, 0);
      const double cents = 1200 * std::log2(hz * kCycleBytes * period / kClock);
      EXPECT_LT(std::abs(cents), 10) << hz << " Hz";
    }
  }
}

}  // namespace
}  // namespace plovika
