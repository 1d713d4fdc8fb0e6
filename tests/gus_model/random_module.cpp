// The random module generator. It draws from std::mt19937, whose sequence the standard fixes,
// and no standard distribution (those differ between libraries).
#include "tests/gus_model/random_module.h"

#include <random>

#include "fixtures/module_writer.h"
#include "sound/tables.h"

namespace plovika::gus_model {
namespace {

class Dice {
 public:
  explicit Dice(uint32_t seed) : rng_(seed) {}
  // 0 .. n - 1.
  int below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  // True `percent` times in 100.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 rng_;
};

const char* tag(int channels, Dice& d) {
  if (channels == 4) return d.chance(50) ? "M.K." : "FLT4";
  if (channels == 6) return "6CHN";
  const char* eights[] = {"8CHN", "FLT8", "OCTA"};
  return eights[d.below(3)];
}

test::SampleSpec random_sample(Dice& d) {
  test::SampleSpec s;
  if (d.chance(20)) return s;  // empty
  s.words = static_cast<uint32_t>(d.chance(20) ? 1 + d.below(30000) : 1 + d.below(2000));
  s.finetune = static_cast<uint8_t>(d.below(16));
  s.volume = static_cast<uint8_t>(d.below(65));
  if (d.chance(50)) {
    s.loop_start_words = static_cast<uint16_t>(d.below(static_cast<int>(s.words)));
    // Sometimes past the sample's end, sometimes a single word (no loop).
    s.loop_length_words = static_cast<uint16_t>(
        d.chance(10) ? 1 : 1 + d.below(static_cast<int>(s.words)));
  }
  return s;
}

uint16_t random_period(Dice& d) {
  if (d.chance(85)) return PeriodTable[static_cast<size_t>(d.below(kFinetunes * kNotes))];
  return static_cast<uint16_t>(40 + d.below(1000));
}

uint8_t random_parameter(int effect, int song_length, Dice& d) {
  int x = d.below(16);
  int y = d.below(16);
  switch (effect) {
    case 1:
    case 2:
      return static_cast<uint8_t>(d.below(0x21));
    case 9:
      return static_cast<uint8_t>(d.below(10));
    case 0xB:
      return static_cast<uint8_t>(d.below(song_length + 3));
    case 0xC:
      return static_cast<uint8_t>(d.below(80));
    case 0xD:
      return static_cast<uint8_t>(d.below(0x70));
    case 0xE:
      // Short waits, so that retrigger, cut and delay happen inside the row.
      return static_cast<uint8_t>(x << 4 | (x >= 9 ? d.below(8) : y));
    case 0xF:
      return static_cast<uint8_t>(d.chance(70) ? d.below(32) : 32 + d.below(224));
    default:
      return static_cast<uint8_t>(x << 4 | y);
  }
}

test::Cell random_cell(int song_length, Dice& d) {
  test::Cell c;
  if (d.chance(40)) c.period = random_period(d);
  if (d.chance(30)) c.sample = static_cast<uint8_t>(1 + d.below(31));
  if (d.chance(50)) {
    c.effect = static_cast<uint8_t>(d.below(16));
    // Jumps and breaks cut patterns short; keep them rare so songs get somewhere.
    if ((c.effect == 0xB || c.effect == 0xD) && !d.chance(10)) c.effect = 0;
    c.parameter = random_parameter(c.effect, song_length, d);
  }
  return c;
}

}  // namespace

std::vector<uint8_t> random_module(int channels, uint32_t seed) {
  Dice d(seed);
  test::ModuleWriter w(tag(channels, d), channels);
  for (int n = 1; n <= 31; ++n) w.sample(n) = random_sample(d);
  int patterns = 1 + d.below(4);
  // Every tenth seed a song of length 0, which plays its first position only.
  w.song_length = static_cast<uint8_t>(seed % 10 == 9 ? 0 : 1 + d.below(12));
  w.restart = static_cast<uint8_t>(d.below(128));  // read, never used
  for (int pos = 0; pos < 128; ++pos) w.orders[pos] = static_cast<uint8_t>(d.below(patterns));
  w.orders[d.below(128)] = static_cast<uint8_t>(patterns - 1);  // every pattern is in the file
  w.set_pattern_count(patterns);
  for (int p = 0; p < patterns; ++p) {
    for (int k = 0; k < channels; ++k) {
      // Now and then a column repeats the one before it, so that some tracks are shared.
      bool copy = k > 0 && d.chance(15);
      for (int row = 0; row < 64; ++row) {
        w.cell(p, row, k) = copy ? w.cell(p, row, k - 1) : random_cell(w.song_length, d);
      }
    }
  }
  return w.bytes();
}

}  // namespace plovika::gus_model
