// Two cards into one stream: each converted from its own rate, added in step from power-on, so
// a card beside an idle one sounds exactly as it does alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "host/line_mixer.h"

namespace plovika::host {
namespace {

constexpr uint32_t kOut = 48000;
constexpr auto kSb = AudioSource::kSoundBlaster;
constexpr auto kGus = AudioSource::kGus;

std::vector<int16_t> sine(double hz, uint32_t rate, size_t frames, double level) {
  std::vector<int16_t> v(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const double s = level * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    v[2 * i] = v[2 * i + 1] = static_cast<int16_t>(std::lround(s));
  }
  return v;
}

// What the one converter of a single-card host gives for `in`, in the same pieces.
std::vector<int16_t> alone_out(const std::vector<int16_t>& in, uint32_t rate, size_t piece) {
  RateConverter c(kOut);
  std::vector<int16_t> out;
  for (size_t at = 0; at < in.size() / 2; at += piece) {
    c.convert(in.data() + 2 * at, std::min(piece, in.size() / 2 - at), rate, out);
  }
  return out;
}

// One card's stream and another's, fed to the mixer in turns as a machine's events give them:
// `a` in pieces of `a_piece`, `b` in pieces covering the same stretch of time.
struct Feed {
  const std::vector<int16_t>* frames;
  uint32_t rate;
  AudioSource source;
  size_t piece;
  size_t done = 0;
};

std::vector<int16_t> mix_feeds(Feed a, Feed b) {
  LineMixer mixer(kOut);
  std::vector<int16_t> out;
  auto step = [&](Feed& f) {
    const size_t n = std::min(f.piece, f.frames->size() / 2 - f.done);
    mixer.add(f.source, f.frames->data() + 2 * f.done, n, f.rate, out);
    f.done += n;
  };
  while (a.done < a.frames->size() / 2 || b.done < b.frames->size() / 2) {
    // Whichever card is behind in time goes next.
    const bool a_next = b.done >= b.frames->size() / 2 ||
                        (a.done < a.frames->size() / 2 && a.done * b.rate <= b.done * a.rate);
    step(a_next ? a : b);
  }
  return out;
}

TEST(LineMixer, ACardBesideAnIdleOneSoundsExactlyAsAlone) {
  const std::vector<int16_t> tone = sine(441, 22050, 22050, 9000);
  const std::vector<int16_t> idle(2 * 44100, 0);
  const std::vector<int16_t> alone = alone_out(tone, 22050, 64);
  struct Case {
    const char* name;
    Feed playing, idle;
  } cases[] = {
      {"the Sound Blaster plays", {&tone, 22050, kSb, 64}, {&idle, 44100, kGus, 128}},
      {"the gus card plays", {&tone, 22050, kGus, 64}, {&idle, 44100, kSb, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int16_t> mixed = mix_feeds(c.playing, c.idle);
    // The idle card holds the mix back by its converter's reach at most, never changes it.
    ASSERT_LE(mixed.size(), alone.size());
    EXPECT_GE(mixed.size() / 2 + 64, alone.size() / 2);
    EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), alone.begin()));
  }
}

TEST(LineMixer, TwoCardsAddInStepAndClipAtFullScale) {
  const std::vector<int16_t> low = sine(300, 22050, 11025, 12000);
  const std::vector<int16_t> high = sine(1000, 44100, 22050, 12000);
  const std::vector<int16_t> mixed = mix_feeds({&low, 22050, kSb, 64}, {&high, 44100, kGus, 128});
  std::vector<int16_t> sum = alone_out(low, 22050, 64);
  const std::vector<int16_t> other = alone_out(high, 44100, 128);
  sum.resize(std::min(sum.size(), other.size()));
  mix_into(sum.data(), other.data(), sum.size());
  ASSERT_GT(mixed.size(), sum.size() * 9 / 10);
  ASSERT_LE(mixed.size(), sum.size());
  // The first card's first block went out before the second card was heard from at all.
  const size_t first_block = 2 * (64 * kOut / 22050 + 1);
  EXPECT_TRUE(std::equal(mixed.begin() + first_block, mixed.end(), sum.begin() + first_block));
  EXPECT_GT(*std::max_element(mixed.begin(), mixed.end()), 20000);  // both are in it

  std::vector<int16_t> loud(11, 30000), quiet(11, -30000), a = loud;
  mix_into(a.data(), loud.data(), a.size());
  EXPECT_EQ(a, std::vector<int16_t>(11, 32767));
  a = quiet;
  mix_into(a.data(), quiet.data(), a.size());
  EXPECT_EQ(a, std::vector<int16_t>(11, -32768));
}

TEST(LineMixer, ACardHeardFromLateStaysInStepWithPowerOn) {
  LineMixer mixer(kOut);
  std::vector<int16_t> out;
  const std::vector<int16_t> zeros(2 * 480, 0);
  mixer.add(kSb, zeros.data(), 480, kOut, out);  // 10 ms from the first card alone
  ASSERT_EQ(out.size(), 2u * 480);
  // The second card's first block covers 20 ms from power-on: a click at 15 ms.
  std::vector<int16_t> block(2 * 960, 0);
  block[2 * 720] = block[2 * 720 + 1] = 1000;
  mixer.add(kGus, block.data(), 960, kOut, out);
  mixer.add(kSb, zeros.data(), 480, kOut, out);
  ASSERT_EQ(out.size(), 2u * 960);
  for (size_t i = 0; i < out.size() / 2; ++i) {
    EXPECT_EQ(out[2 * i], i == 720 ? 1000 : 0) << i;
  }
}

TEST(LineMixer, AJoinedCardIsWaitedForFromPowerOn) {
  LineMixer mixer(kOut);
  mixer.join(kGus);
  std::vector<int16_t> out, ones(2 * 480, 1);
  mixer.add(kSb, ones.data(), 480, kOut, out);
  EXPECT_TRUE(out.empty());  // the gus card has not reached the first frame yet
  std::vector<int16_t> twos(2 * 240, 2);
  mixer.add(kGus, twos.data(), 240, kOut, out);
  ASSERT_EQ(out.size(), 2u * 240);
  EXPECT_EQ(out.front(), 3);
  EXPECT_EQ(out.back(), 3);
}

// What the end gives: as long as the longest card that made a sound; silence adds no length
// unless nothing sounded at all.
TEST(LineMixer, TheEndComesWithTheLongestCardThatSounded) {
  struct Case {
    const char* name;
    size_t sb_frames, gus_frames;
    int16_t sb_level, gus_level;
    size_t frames;
    int16_t last;  // the level of the last frame
  } cases[] = {
      {"the shorter card plays", 300, 900, 5, 0, 300, 5},
      {"the longer card plays", 300, 900, 0, 7, 900, 7},
      {"both play", 300, 900, 5, 7, 900, 7},
      {"neither plays", 300, 900, 0, 0, 900, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineMixer mixer(kOut);
    mixer.join(kSb);
    mixer.join(kGus);
    std::vector<int16_t> out;
    const std::vector<int16_t> sb(2 * c.sb_frames, c.sb_level), gus(2 * c.gus_frames, c.gus_level);
    mixer.add(kSb, sb.data(), c.sb_frames, kOut, out);
    mixer.add(kGus, gus.data(), c.gus_frames, kOut, out);
    mixer.finish(out);
    ASSERT_EQ(out.size(), 2 * c.frames);
    EXPECT_EQ(out.front(), c.sb_level + c.gus_level);
    EXPECT_EQ(out.back(), c.last);
  }
}

}  // namespace
}  // namespace plovika::host
