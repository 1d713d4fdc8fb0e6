// The Sound Blaster's DAC bytes as 16-bit stereo frames, left then right, at the gains of the
// two sides: a byte's sample is (byte - 128) x 256 x gain >> 15, with Q15 gains of 0 to 32768.
// The card turns every byte it plays into a sample, so the runs are done many at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plovika {

// One byte as a sample at `gain`.
inline int16_t dac_sample(uint8_t byte, int32_t gain) {
  return static_cast<int16_t>((static_cast<int32_t>(byte) - 128) * 256 * gain >> 15);
}

// `n` frames from `n` bytes, each byte on both sides.
void dac_frames_mono(const uint8_t* bytes, size_t n, int32_t gain_left, int32_t gain_right,
                     int16_t* out);
// `n` frames from `2n` bytes, each pair right byte first.
void dac_frames_stereo(const uint8_t* bytes, size_t n, int32_t gain_left, int32_t gain_right,
                       int16_t* out);

}  // namespace plovika
