// The rate converter keeps the sound's length exactly, whatever pieces the card hands it, so
// the sound neither drifts from the picture nor changes pitch; and it keeps the tone itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "host/rate_converter.h"

namespace plovika::host {
namespace {

constexpr uint32_t kCardRate = 22727;

// A stereo sine (the right channel at half the level), `frames` long.
std::vector<int16_t> sine(double hz, uint32_t rate, size_t frames, double level = 12000) {
  std::vector<int16_t> v(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const double s = level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    v[2 * i] = static_cast<int16_t>(std::lround(s));
    v[2 * i + 1] = static_cast<int16_t>(std::lround(s / 2));
  }
  return v;
}

// Converts `in` in pieces cut by `next_piece`, flushing at the end.
template <typename Pieces>
std::vector<int16_t> convert(const std::vector<int16_t>& in, uint32_t from, uint32_t to,
                             Pieces next_piece, size_t* most_behind = nullptr) {
  RateConverter c(to);
  std::vector<int16_t> out;
  size_t done = 0;
  while (done < in.size() / 2) {
    const size_t n = std::min(next_piece(), in.size() / 2 - done);
    c.convert(in.data() + 2 * done, n, from, out);
    done += n;
    // Before the flush, the output is behind the exact length by the filter's reach at most.
    const size_t exact = done * to / from;
    if (most_behind) *most_behind = std::max(*most_behind, exact - out.size() / 2);
  }
  c.flush(out);
  return out;
}

TEST(RateConverter, LengthIsExactHoweverTheInputIsCut) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    uint32_t from, to;
    std::function<size_t()> piece;
  } cases[] = {
      {"card's full blocks", kCardRate, 48000, [] { return size_t{512}; }},
      {"uneven blocks", kCardRate, 48000, [&] { return size_t{1} + random() % 512; }},
      {"one frame at a time", kCardRate, 44100, [] { return size_t{1}; }},
      {"down, uneven", 48000, kCardRate, [&] { return size_t{1} + random() % 300; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t frames = c.from * 20 + 123;  // twenty seconds and a bit
    std::vector<int16_t> in(2 * frames, 1000);
    size_t most_behind = 0;
    std::vector<int16_t> out = convert(in, c.from, c.to, c.piece, &most_behind);
    EXPECT_EQ(out.size() / 2, frames * c.to / c.from);
    EXPECT_LE(most_behind, 32u);  // a fraction of a millisecond, and it does not grow
  }
}

TEST(RateConverter, OutputDoesNotDependOnHowTheInputIsCut) {
  // A tone, half a second of silence (as from a card standing idle), and the tone again.
  std::vector<int16_t> in = sine(441, kCardRate, kCardRate);
  in.resize(in.size() + kCardRate, 0);
  const std::vector<int16_t> again = sine(441, kCardRate, kCardRate / 2);
  in.insert(in.end(), again.begin(), again.end());
  const std::vector<int16_t> whole = convert(in, kCardRate, 48000, [&] { return in.size(); });
  std::mt19937 random(3);
  EXPECT_EQ(convert(in, kCardRate, 48000, [&] { return size_t{1} + random() % 512; }), whole);
  EXPECT_EQ(convert(in, kCardRate, 48000, [] { return size_t{1}; }), whole);
}

// Largest difference from the ideal sine at the output rate, away from both ends.
double worst_error(const std::vector<int16_t>& out, double hz, uint32_t rate, double level) {
  double worst = 0;
  const size_t frames = out.size() / 2;
  for (size_t i = rate / 10; i + rate / 10 < frames; ++i) {
    const double s = level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    worst = std::max({worst, std::abs(out[2 * i] - s), std::abs(out[2 * i + 1] - s / 2)});
  }
  return worst;
}

TEST(RateConverter, TonesKeepTheirPitchAndLevel) {
  struct Case {
    double hz;
    uint32_t from, to;
  } cases[] = {{441, kCardRate, 48000}, {3000, kCardRate, 44100}, {1000, 48000, 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    std::vector<int16_t> out = convert(sine(c.hz, c.from, c.from), c.from, c.to,
                                       [] { return size_t{512}; });
    EXPECT_LT(worst_error(out, c.hz, c.to, 12000), 40);  // under 0.4 % of the level
  }
}

TEST(RateConverter, ToneAboveWhatTheOutputCarriesIsFilteredOut) {
  // 15 kHz at 48 kHz cannot exist at 22,050 Hz; unfiltered it would fold down to 7,050 Hz.
  std::vector<int16_t> out = convert(sine(15000, 48000, 48000), 48000, 22050,
                                     [] { return size_t{512}; });
  EXPECT_LT(worst_error(out, 0, 22050, 0), 12000 * 0.01);
}

TEST(RateConverter, RateChangeEndsThePieceAtItsExactLength) {
  RateConverter c(48000);
  std::vector<int16_t> out;
  const std::vector<int16_t> a(2 * 1000, 500), b(2 * 700, -500);
  c.convert(a.data(), 1000, kCardRate, out);
  c.convert(b.data(), 700, 48000, out);  // the output's own rate passes through untouched
  const size_t first = 1000 * 48000 / kCardRate;
  ASSERT_EQ(out.size() / 2, first + 700);
  EXPECT_EQ(out[2 * (first / 2)], 500);
  EXPECT_TRUE(std::all_of(out.begin() + 2 * first, out.end(), [](int16_t v) { return v == -500; }));
  c.flush(out);
  EXPECT_EQ(out.size() / 2, first + 700);
}

TEST(RateConverter, LoudestInputIsClippedNotWrapped) {
  // A full-scale square wave overshoots full scale in the filter, just after each edge.
  std::vector<int16_t> in(2 * 4000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = (i / 2) % 40 < 20 ? 32767 : -32768;
  std::vector<int16_t> out = convert(in, kCardRate, 48000, [] { return size_t{512}; });
  int clipped = 0;
  for (size_t i = 0; i < out.size() / 2; ++i) {
    const double phase = std::fmod(static_cast<double>(i) * kCardRate / 48000, 40);
    if (phase >= 2 && phase <= 18) {
      ASSERT_GT(out[2 * i], 16000) << i;
    }
    if (phase >= 22 && phase <= 38) {
      ASSERT_LT(out[2 * i], -16000) << i;
    }
    clipped += out[2 * i] == 32767 || out[2 * i] == -32768;
  }
  EXPECT_GT(clipped, 0);
}

}  // namespace
}  // namespace plovika::host
