// The intro's pseudo-random source: a 32-bit linear congruential generator seeded from the
// time of day, so the fire differs from run to run on a PC and repeats under a fixed clock.
#pragma once

#include <cstdint>

namespace plovika::intro {

class Random {
 public:
  explicit Random(uint32_t seed = 0) : seed_(seed) {}
  void seed(uint32_t s) { seed_ = s; }
  // A uniform integer from 0 to n - 1 (0 when n is 0).
  uint16_t next(uint16_t n) {
    seed_ = seed_ * 134775813u + 1u;
    return static_cast<uint16_t>((static_cast<uint64_t>(seed_) * n) >> 32);
  }

 private:
  uint32_t seed_;
};

}  // namespace plovika::intro
