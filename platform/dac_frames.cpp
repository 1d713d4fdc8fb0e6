// DAC bytes to 16-bit frames: eight samples at a time in vector registers where the processor
// has SSE2 (every x86-64 one), one at a time otherwise and for the last few of a run.
#include "platform/dac_frames.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plovika {

namespace {

#if defined(__SSE2__)
// Eight samples from eight lanes of (byte - 128) x 256, each at the gain of its lane less
// 32768: x * g >> 15 is x * (g - 32768) >> 15 + x exactly (the part taken off is a whole
// multiple of 2^15), and g - 32768 fits a signed 16-bit lane where 32768 itself does not.
// Bits 15 to 30 of each 32-bit product are the sample.
__m128i scale_lanes(__m128i x, __m128i gain_less) {
  const __m128i lo = _mm_mullo_epi16(x, gain_less);
  const __m128i hi = _mm_mulhi_epi16(x, gain_less);
  const __m128i shifted = _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15));
  return _mm_add_epi16(shifted, x);
}

// Left and right gains, less 32768, in alternate lanes: the order of the frames' samples.
__m128i lane_gains(int32_t gain_left, int32_t gain_right) {
  const auto l = static_cast<int16_t>(gain_left - 32768);
  const auto r = static_cast<int16_t>(gain_right - 32768);
  return _mm_setr_epi16(l, r, l, r, l, r, l, r);
}

// (byte - 128) x 256 in 16-bit lanes from the low eight bytes of `bytes`: the byte with its
// top bit flipped, as the high half of a lane.
__m128i centred(__m128i bytes) {
  return _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_xor_si128(bytes, _mm_set1_epi8(-128)));
}

// Eight frames at `out` from sixteen bytes already in the frames' sample order. At full gain
// on both sides, the usual case, a centred byte is its sample as it is.
[[gnu::always_inline]] inline void store_eight_frames(int16_t* out, __m128i bytes, __m128i gains,
                                                      bool full) {
  auto* o = reinterpret_cast<__m128i*>(out);
  const __m128i low = centred(bytes);
  const __m128i high = centred(_mm_srli_si128(bytes, 8));
  _mm_storeu_si128(o, full ? low : scale_lanes(low, gains));
  _mm_storeu_si128(o + 1, full ? high : scale_lanes(high, gains));
}

bool full_gain(int32_t gain_left, int32_t gain_right) {
  return gain_left == 32768 && gain_right == 32768;
}
#endif

}  // namespace

void dac_frames_mono(const uint8_t* bytes, size_t n, int32_t gain_left, int32_t gain_right,
                     int16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i gains = lane_gains(gain_left, gain_right);
  const bool full = full_gain(gain_left, gain_right);
  for (; i + 8 <= n; i += 8) {
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
    store_eight_frames(out + 2 * i, _mm_unpacklo_epi8(b, b), gains, full);  // both sides
  }
#endif
  for (; i < n; ++i) {
    out[2 * i] = dac_sample(bytes[i], gain_left);
    out[2 * i + 1] = dac_sample(bytes[i], gain_right);
  }
}

void dac_frames_stereo(const uint8_t* bytes, size_t n, int32_t gain_left, int32_t gain_right,
                       int16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i gains = lane_gains(gain_left, gain_right);
  const bool full = full_gain(gain_left, gain_right);
  for (; i + 8 <= n; i += 8) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
    b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));  // left byte first
    store_eight_frames(out + 2 * i, b, gains, full);
  }
#endif
  for (; i < n; ++i) {
    out[2 * i] = dac_sample(bytes[2 * i + 1], gain_left);
    out[2 * i + 1] = dac_sample(bytes[2 * i], gain_right);
  }
}

}  // namespace plovika
