// The gus voices' steady runs: a plain path (SSE2 on every x86-64 processor) and one for
// processors with AVX2, chosen at start.
#include "platform/gus_run.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PLOVIKA_GUS_AVX2 1
#endif

#include "platform/gus.h"

namespace plovika {

namespace {

#if defined(__SSE2__)
// The samples at four positions a step apart (`offsets` holds 0, 1, 2 and 3 steps), as the
// loop after it makes them one by one: the two bytes under each position read as one word
// (x86 is little-endian: the first in the low half), signed into the halves of a 32-bit lane as
// a and b - a, and one multiply-add of those with 512 and the fraction gives
// a * 512 + (b - a) * frac.
__m128i four_samples(const uint8_t* memory, uint32_t position, uint32_t step, __m128i offsets) {
  auto word = [&](uint32_t k) {
    uint16_t w;
    std::memcpy(&w, memory + ((position + k * step) >> 9), 2);
    return w;
  };
  __m128i w = _mm_cvtsi32_si128(word(0));
  w = _mm_insert_epi16(w, word(1), 2);
  w = _mm_insert_epi16(w, word(2), 4);
  w = _mm_insert_epi16(w, word(3), 6);
  const __m128i a = _mm_srai_epi32(_mm_slli_epi32(w, 24), 24);
  const __m128i d = _mm_sub_epi32(_mm_srai_epi32(_mm_slli_epi32(w, 16), 24), a);
  const __m128i pairs = _mm_or_si128(_mm_and_si128(a, _mm_set1_epi32(0xFFFF)),
                                     _mm_slli_epi32(d, 16));
  const __m128i at = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(position)), offsets);
  const __m128i weights = _mm_or_si128(_mm_set1_epi32(512),
                                       _mm_slli_epi32(_mm_and_si128(at, _mm_set1_epi32(511)), 16));
  return _mm_madd_epi16(pairs, weights);
}
#endif

// The sample at `position`, from the byte there and the next.
int32_t sample_at(const uint8_t* memory, uint32_t position) {
  const uint32_t at = position >> 9;
  const auto frac = static_cast<int32_t>(position & 511);
  const int32_t a = static_cast<int8_t>(memory[at]);
  return a * 512 + (static_cast<int8_t>(memory[at + 1]) - a) * frac;
}

// Adds `n` samples at the gains of the two sides into the stereo mix; in groups of a fixed size,
// which the compiler turns into vector instructions.
void add_to_mix(const int32_t* __restrict samples, int32_t* __restrict mix, int n, int32_t left,
                int32_t right) {
  constexpr int kGroup = 8;
  auto add = [&](int i) {
    mix[2 * i] += samples[i] * left >> 15;
    mix[2 * i + 1] += samples[i] * right >> 15;
  };
  int i = 0;
  for (; i + kGroup <= n; i += kGroup) {
    for (int j = 0; j < kGroup; ++j) add(i + j);
  }
  for (; i < n; ++i) add(i);
}

// The samples first, four at a time where the processor has SSE2, then added into the mix.
void mix_plain(const uint8_t* memory, const GusRun& run, int frames, int32_t* mix) {
  int32_t samples[Gus::kBlockFrames];
  const uint32_t step = run.step;
  uint32_t position = run.position;
  int i = 0;
#if defined(__SSE2__)
  const __m128i offsets = _mm_setr_epi32(0, static_cast<int>(step), static_cast<int>(2 * step),
                                         static_cast<int>(3 * step));
  for (; i + 4 <= frames; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i),
                     four_samples(memory, position, step, offsets));
    position += 4 * step;
  }
#endif
  for (; i < frames; ++i) {
    samples[i] = sample_at(memory, position);
    position += step;
  }
  add_to_mix(samples, mix, frames, run.left, run.right);
}

#if defined(PLOVIKA_GUS_AVX2)
// Four frames of samples, each doubled into a left-right pair, at the two gains into the mix.
__attribute__((target("avx2"))) inline void add_pairs(int32_t* mix, __m256i doubled,
                                                      __m256i gains) {
  auto* at = reinterpret_cast<__m256i*>(mix);
  const __m256i sound = _mm256_srai_epi32(_mm256_mullo_epi32(doubled, gains), 15);
  _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), sound));
}

// The most a step may be for four updates' bytes and the next to lie in 16 from the first.
constexpr uint32_t kWindowStep = (15 * 512 - 512) / 3;

// Eight updates at a time, straight into the mix. Each half of the vector holds four updates
// and the 16 bytes from the first one's: a shuffle puts each update's two bytes, times 256, into
// the halves of its lane, so that one multiply-add with 512 - frac and frac gives 256 times the
// sample, exactly. The samples are then doubled into left-right pairs and multiplied by the two
// gains. A voice that steps further than the 16 bytes reach takes the plain path.
__attribute__((target("avx2"))) void mix_avx2(const uint8_t* memory, const GusRun& run, int frames,
                                              int32_t* mix) {
  if (run.step > kWindowStep) return mix_plain(memory, run, frames, mix);
  const uint32_t step = run.step;
  const __m256i ramp = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                          _mm256_set1_epi32(static_cast<int>(step)));
  __m256i position = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.position)), ramp);
  const __m256i advance = _mm256_set1_epi32(static_cast<int>(8 * step));
  const __m256i first_of_half = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
  // Bytes r and r + 1 into the high bytes of a lane's halves, zeros into the low ones: r times
  // 01000100h, plus 01800080h.
  const __m256i pick_r = _mm256_set1_epi32(0x01000100), picks = _mm256_set1_epi32(0x01800080);
  // 512 - frac in the low half of each lane, frac in the high half: frac times FFFFh, plus 512.
  const __m256i spread = _mm256_set1_epi32(0xFFFF);
  const __m256i fraction = _mm256_set1_epi32(511), whole = _mm256_set1_epi32(512);
  const __m256i gains = _mm256_setr_epi32(run.left, run.right, run.left, run.right, run.left,
                                          run.right, run.left, run.right);
  const __m256i first_four = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i last_four = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  uint32_t at = run.position;
  int i = 0;
  for (; i + 8 <= frames; i += 8) {
    const __m256i window = _mm256_loadu2_m128i(
        reinterpret_cast<const __m128i*>(memory + ((at + 4 * step) >> 9)),
        reinterpret_cast<const __m128i*>(memory + (at >> 9)));
    const __m256i bytes = _mm256_srli_epi32(position, 9);
    const __m256i r = _mm256_sub_epi32(bytes, _mm256_permutevar8x32_epi32(bytes, first_of_half));
    const __m256i pick = _mm256_add_epi32(_mm256_mullo_epi32(r, pick_r), picks);
    const __m256i pairs = _mm256_shuffle_epi8(window, pick);
    const __m256i frac = _mm256_and_si256(position, fraction);
    const __m256i weights = _mm256_add_epi32(_mm256_mullo_epi32(frac, spread), whole);
    const __m256i samples = _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), 8);
    add_pairs(mix + 2 * i, _mm256_permutevar8x32_epi32(samples, first_four), gains);
    add_pairs(mix + 2 * i + 8, _mm256_permutevar8x32_epi32(samples, last_four), gains);
    position = _mm256_add_epi32(position, advance);
    at += 8 * step;
  }
  if (i < frames) mix_plain(memory, {at, step, run.left, run.right}, frames - i, mix + 2 * i);
}
#endif

}  // namespace

std::vector<GusRunPath> gus_run_paths() {
  std::vector<GusRunPath> paths = {{"plain", mix_plain}};
#if defined(PLOVIKA_GUS_AVX2)
  if (__builtin_cpu_supports("avx2")) paths.push_back({"avx2", mix_avx2});
#endif
  return paths;
}

GusRunMixer gus_run_mixer() {
  static const GusRunMixer chosen = gus_run_paths().back().mix;
  return chosen;
}

}  // namespace plovika
