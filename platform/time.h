// Virtual time of the emulated PC.
//
// Time is an integer count of picoseconds since power-on. Periodic sources never add a rounded
// period to the last event: the k-th event of a source is computed from k and the exact
// rational period, so no source drifts, however long the machine runs.
#pragma once

#include <cstdint>
#include <limits>

namespace plovika {

__extension__ typedef unsigned __int128 Wide;

using Time = int64_t;  // picoseconds

inline constexpr Time kPicosecond = 1;
inline constexpr Time kNanosecond = 1000;
inline constexpr Time kMicrosecond = 1000 * kNanosecond;
inline constexpr Time kMillisecond = 1000 * kMicrosecond;
inline constexpr Time kSecond = 1000 * kMillisecond;
inline constexpr Time kNever = std::numeric_limits<Time>::max();

// n / d, through the processor's own 64-bit division when both fit in 64 bits, as they do for
// the slower clocks over hours of virtual time; the full 128-bit division otherwise.
constexpr Wide quotient(Wide n, Wide d) {
  if ((n | d) >> 64 == 0) return static_cast<uint64_t>(n) / static_cast<uint64_t>(d);
  return n / d;
}

// A rate of num/den events per second, stepped by an integer event count.
class RateClock {
 public:
  constexpr RateClock() = default;
  // `hz_num / hz_den` events per second, the first one (count 0) at `origin`.
  constexpr RateClock(uint64_t hz_num, uint64_t hz_den, Time origin = 0)
      : num_(hz_num), den_(hz_den), origin_(origin) {}

  // The moment of event number `k`.
  constexpr Time at(uint64_t k) const {
    return origin_ + static_cast<Time>(quotient(static_cast<Wide>(k) * den_ *
                                                    static_cast<Wide>(kSecond), num_));
  }
  // The number of events that happened at or before `t` (events at k with at(k) <= t).
  constexpr uint64_t count_through(Time t) const {
    if (t < origin_) return 0;
    auto span = static_cast<Wide>(t - origin_);
    // Largest k with k * den * kSecond / num <= span, i.e. k * den * kSecond < (span + 1) * num.
    auto k = quotient((span + 1) * num_ - 1, static_cast<Wide>(den_) * kSecond);
    return static_cast<uint64_t>(k) + 1;
  }
  constexpr Time origin() const { return origin_; }
  constexpr uint64_t hz_num() const { return num_; }
  constexpr uint64_t hz_den() const { return den_; }

 private:
  uint64_t num_ = 1;
  uint64_t den_ = 1;
  Time origin_ = 0;
};

}  // namespace plovika
