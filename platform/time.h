// Virtual time of the emulated PC.
//
// Time is an integer count of picoseconds since power-on. Periodic sources never add a rounded
// period to the last event: the k-th event of a source is computed from k and the exact
// rational period, so no source drifts, however long the machine runs.
#pragma once

#include <cstdint>
#include <limits>
#include <numeric>

namespace plovika {

__extension__ typedef unsigned __int128 Wide;

using Time = int64_t;  // picoseconds

inline constexpr Time kPicosecond = 1;
inline constexpr Time kNanosecond = 1000;
inline constexpr Time kMicrosecond = 1000 * kNanosecond;
inline constexpr Time kMillisecond = 1000 * kMicrosecond;
inline constexpr Time kSecond = 1000 * kMillisecond;
inline constexpr Time kNever = std::numeric_limits<Time>::max();

// n / d, through the processor's own 64-bit division when both fit in 64 bits; the full
// 128-bit division otherwise.
constexpr Wide quotient(Wide n, Wide d) {
  if ((n | d) >> 64 == 0) return static_cast<uint64_t>(n) / static_cast<uint64_t>(d);
  return n / d;
}

// A rate of num/den events per second, stepped by an integer event count.
//
// The period is the fraction D/N picoseconds in lowest terms. Where D x N fits 64 bits (every
// rate this machine's devices run at), both directions take a few 64-bit operations: a count
// or a span is split at whole multiples of the fraction, so no product can overflow. Anything
// larger falls back to 128-bit arithmetic; both give the same exact answer.
class RateClock {
 public:
  constexpr RateClock() = default;
  // `hz_num / hz_den` events per second, the first one (count 0) at `origin`.
  constexpr RateClock(uint64_t hz_num, uint64_t hz_den, Time origin = 0)
      : num_(hz_num), den_(hz_den), origin_(origin) {
    const uint64_t g1 = std::gcd(hz_num, static_cast<uint64_t>(kSecond));
    const uint64_t g2 = std::gcd(hz_num / g1, hz_den);
    n_ = hz_num / g1 / g2;
    uint64_t product = 0;
    fast_ = !__builtin_mul_overflow(hz_den / g2, static_cast<uint64_t>(kSecond) / g1, &d_) &&
            !__builtin_mul_overflow(d_, n_, &product);
  }

  // The moment of event number `k`.
  constexpr Time at(uint64_t k) const {
    uint64_t whole = 0;
    if (n_ == 1 && !__builtin_mul_overflow(k, d_, &whole)) {
      return origin_ + static_cast<Time>(whole);  // a whole period: no division at all
    }
    if (fast_ && !__builtin_mul_overflow(k / n_, d_, &whole)) {
      return origin_ + static_cast<Time>(whole + k % n_ * d_ / n_);
    }
    return origin_ + static_cast<Time>(
                         quotient(static_cast<Wide>(k) * den_ * static_cast<Wide>(kSecond), num_));
  }
  // The number of events that happened at or before `t` (events at k with at(k) <= t).
  constexpr uint64_t count_through(Time t) const {
    if (t < origin_) return 0;
    // Largest k with k * D / N <= span, i.e. k * D < (span + 1) * N.
    const auto x = static_cast<uint64_t>(t - origin_) + 1;
    uint64_t whole = 0;
    if (fast_ && !__builtin_mul_overflow(x / d_, n_, &whole)) {
      const uint64_t rest = x % d_;
      return rest == 0 ? whole : whole + (rest * n_ - 1) / d_ + 1;
    }
    auto k = quotient(static_cast<Wide>(x) * num_ - 1, static_cast<Wide>(den_) * kSecond);
    return static_cast<uint64_t>(k) + 1;
  }
  // count_through(t) from a count already known to be reached by `t` (one taken at an earlier
  // moment): a clock read again and again is usually an event or two on, which needs no
  // division.
  constexpr uint64_t count_through_from(uint64_t known, Time t) const {
    for (int i = 0; i < 2; ++i, ++known) {
      if (at(known) > t) return known;
    }
    return count_through(t);
  }
  constexpr Time origin() const { return origin_; }
  constexpr uint64_t hz_num() const { return num_; }
  constexpr uint64_t hz_den() const { return den_; }

 private:
  friend class RateCursor;
  uint64_t num_ = 1;
  uint64_t den_ = 1;
  Time origin_ = 0;
  uint64_t n_ = 1;  // the period, D/N picoseconds in lowest terms
  uint64_t d_ = static_cast<uint64_t>(kSecond);
  bool fast_ = true;  // D x N fits 64 bits
};

// Follows a RateClock through moments that mostly come a fixed stride apart, as a counter read
// again and again a port access apart is: each such step moves the count on by one addition and
// a compare, the count carried exactly as how far the clock's events are ahead of the moment.
// Any other moment is worked out afresh.
class RateCursor {
 public:
  RateCursor(const RateClock& clock, Time stride) : clock_(clock), stride_(stride) {
    const Wide events = static_cast<Wide>(stride) * clock.n_;
    step_whole_ = static_cast<uint64_t>(events / clock.d_);
    step_rest_ = static_cast<uint64_t>(events % clock.d_);
    seek(clock.origin());
  }
  // The same as the clock's count_through(t).
  uint64_t count_through(Time t) {
    uint64_t count = 0;
    if (count_next(t, &count)) return count;
    return t == last_ ? count_ : count_through_afresh(t);
  }
  // count_through(t) by additions alone when `t` is a stride after the moment asked before;
  // false otherwise. Calls nothing, so a caller's fast path can stay a leaf.
  bool count_next(Time t, uint64_t* count) {
    if (t != next_) return false;
    // The events through t are those k with k x D < x x N, x = t - origin + 1: count_ of them,
    // with ahead_ = count_ x D - x x N in [0, D). A stride adds stride x N to x x N.
    const uint64_t borrow = ahead_ < step_rest_;
    ahead_ = ahead_ - step_rest_ + (clock_.d_ & (0 - borrow));
    count_ += step_whole_ + borrow;
    last_ = t;
    next_ = t + stride_;
    *count = count_;
    return true;
  }

 private:
  // Out of line: the division it takes would otherwise cost every call above the saving and
  // restoring of the registers it needs.
  [[gnu::noinline]] uint64_t count_through_afresh(Time t) {
    seek(t);
    return count_;
  }
  void seek(Time t) {
    count_ = clock_.count_through(t);
    last_ = t;
    // Stepping needs the exact remainder, which needs D x N to fit and the clock to have begun;
    // elsewhere every moment is worked out afresh (no moment asked is kNever).
    if (!clock_.fast_ || t < clock_.origin() || t > kNever - stride_) {
      next_ = kNever;
      return;
    }
    const Wide x = static_cast<Wide>(t - clock_.origin()) + 1;
    ahead_ = static_cast<uint64_t>(static_cast<Wide>(count_) * clock_.d_ - x * clock_.n_);
    next_ = t + stride_;
  }

  RateClock clock_;
  Time stride_;
  uint64_t step_whole_ = 0;  // stride x N = step_whole_ x D + step_rest_
  uint64_t step_rest_ = 0;
  Time last_ = 0;       // the moment asked last
  uint64_t count_ = 0;  // events at or before it
  uint64_t ahead_ = 0;  // count_ x D - x x N there
  Time next_ = kNever;  // a stride after it: the moment count_next steps to
};

}  // namespace plovika
