#include "platform/pit.h"

#include "platform/machine.h"

namespace plovika {

namespace {

// `e` (not negative) modulo `n`: the BIOS's count of 65,536 makes a power of two the common
// case, and a program reads the counter in tight loops.
int64_t wrap(int64_t e, int64_t n) { return (n & (n - 1)) == 0 ? e & (n - 1) : e % n; }

// The count `e` decrements after loading `n` (1 to 65,536) in `mode`.
uint16_t count_after(uint8_t mode, int64_t n, int64_t e) {
  switch (mode) {
    case 2:  // n, n - 1, ..., 1, then n again
      return static_cast<uint16_t>(n - wrap(e, n));
    case 3: {  // square wave: each half period counts down by two
      if (n % 2 == 0) return static_cast<uint16_t>(n - 2 * wrap(e, n / 2));
      // An odd count starts each half from n - 1; the high half is one pulse longer.
      int64_t p = e % n, high = (n + 1) / 2;
      return static_cast<uint16_t>(n - 1 - 2 * (p < high ? p : p - high));
    }
    default:  // 0 and 4: one pass down, then on through 0 and round again
      return static_cast<uint16_t>(n - e);
  }
}

bool periodic(uint8_t mode) { return mode == 2 || mode == 3; }

}  // namespace

Pit::Pit(Machine& m)
    : m_(m),
      event_([this] {
        settle();
        m_.pic().raise(0);
        arm();
      }),
      input_now_(input_, Machine::kPortAccess) {
  shape_count();
  check_plain_reads();
  PortHandler h;
  h.ctx = this;
  h.in = [](void* pit, uint16_t port) -> uint8_t {
    // The control port is write-only.
    return port == kCounter0Port ? static_cast<Pit*>(pit)->read_counter0() : 0xFF;
  };
  h.out = [](void* pit, uint16_t port, uint8_t v) {
    Pit& p = *static_cast<Pit*>(pit);
    if (port == kCounter0Port) p.write_counter0(v);
    if (port == kControlPort) p.write_control(v);
  };
  m.bus().map(kName, kCounter0Port, kCounter0Port, h);
  m.bus().map(kName, kControlPort, kControlPort, h);

  // The BIOS set the tick count from the clock at start-up.
  Time day_time = m.config().time_of_day % (24 * 3600 * kSecond);
  auto ticks = static_cast<uint32_t>(static_cast<Wide>(day_time) * kInputHz /
                                     (static_cast<Wide>(65536) * kSecond));
  m.memory().write16(kTickCount, static_cast<uint16_t>(ticks));
  m.memory().write16(kTickCount + 2, static_cast<uint16_t>(ticks >> 16));
  m.set_vector(kVector, {&bios_timer_isr, this});
  arm();
}

int64_t Pit::pulses(Time t) { return static_cast<int64_t>(input_now_.count_through(t)); }

void Pit::settle() {
  if (!pending_ || pulses(m_.now()) <= pending_pulse_) return;
  pending_ = false;
  reload_ = pending_reload_;
  shape_count();
  load_pulse_ = pending_pulse_;
  check_plain_reads();
}

int64_t Pit::elapsed() {
  settle();
  return pulses(m_.now()) - load_pulse_ - 1;
}

uint16_t Pit::count_at(int64_t p) const {
  const int64_t e = p - load_pulse_ - 1;
  if (!counting_ || e < 0) return held_;
  if (shape_.plain) return plain_count(e);
  return count_after(mode_, reload_, e);
}

// count_after without a division: a one-pass count (which the 16 bits of the counter wrap
// anyway), a rate generator of a power of two, a square wave of twice one.
void Pit::shape_count() {
  const int64_t n = reload_;
  const auto power_of_two = [](int64_t v) { return (v & (v - 1)) == 0; };
  shape_ = {};
  if (mode_ == 0 || mode_ == 4) {
    shape_ = {true, 0xFFFF, 0};
  } else if (mode_ == 2 && power_of_two(n)) {
    shape_ = {true, n - 1, 0};
  } else if (mode_ == 3 && n % 2 == 0 && power_of_two(n / 2)) {
    shape_ = {true, n / 2 - 1, 1};
  }
}

uint16_t Pit::counter0() {
  uint64_t p = 0;
  if (pending_ || !input_now_.count_next(m_.now(), &p)) return counter0_afresh();
  return count_at(static_cast<int64_t>(p));
}

uint16_t Pit::counter0_afresh() {
  settle();
  return count_at(pulses(m_.now()));
}

int64_t Pit::next_edge() {
  int64_t e = elapsed();
  if (!counting_) return -1;
  auto n = static_cast<int64_t>(reload_);
  if (periodic(mode_)) return load_pulse_ + (e < 0 ? n : (e / n + 1) * n);
  // Mode 0 rises at terminal count; mode 4 pulses low there and rises one pulse later.
  int64_t edge = mode_ == 4 ? n + 1 : n;
  return e < edge ? load_pulse_ + edge : -1;
}

void Pit::arm() {
  int64_t edge = next_edge();
  if (edge < 0) {
    m_.scheduler().cancel(event_);
  } else {
    m_.scheduler().arm(event_, input_.at(static_cast<uint64_t>(edge)));
  }
}

uint8_t Pit::read_counter0() {
  uint64_t p = 0;
  if (plain_reads_ && input_now_.count_next(m_.now(), &p)) {
    const int64_t e = static_cast<int64_t>(p) - load_pulse_ - 1;
    if (e >= 0) {
      const uint16_t v = plain_count(e);
      const bool high = read_high_;
      read_high_ = !high;
      return static_cast<uint8_t>(high ? v >> 8 : v);
    }
  }
  return read_counter0_afresh();
}

uint8_t Pit::read_counter0_afresh() {
  uint16_t v = latched_ ? latch_ : counter0();
  bool high = access_ == 2 || (access_ == 3 && read_high_);
  if (access_ == 3) read_high_ = !read_high_;
  if (access_ != 3 || !read_high_) latched_ = false;  // the latch holds until fully read
  check_plain_reads();
  return static_cast<uint8_t>(high ? v >> 8 : v);
}

void Pit::check_plain_reads() {
  plain_reads_ = !latched_ && !pending_ && counting_ && shape_.plain && access_ == 3;
}

void Pit::write_counter0(uint8_t value) {
  if (access_ == 1) return load(value);
  if (access_ == 2) return load(static_cast<uint32_t>(value) << 8);
  if (!write_high_) {
    write_low_ = value;
    write_high_ = true;
    return;
  }
  write_high_ = false;
  load(static_cast<uint32_t>(value) << 8 | write_low_);
}

void Pit::load(uint32_t value) {
  uint32_t n = value ? value : 65536;
  if (counting_ && periodic(mode_)) {
    // A running rate generator or square wave takes the new count when its period ends.
    pending_pulse_ = next_edge();
    pending_reload_ = n;
    pending_ = true;
    check_plain_reads();
    return;
  }
  held_ = counter0();
  reload_ = n;
  shape_count();
  load_pulse_ = pulses(m_.now());
  pending_ = false;
  counting_ = mode_ != 1 && mode_ != 5;  // those wait for a gate edge counter 0 never sees
  check_plain_reads();
  arm();
}

void Pit::write_control(uint8_t value) {
  if (value >> 6 != 0) return;  // counters 1 and 2, read-back
  if ((value & 0x30) == 0) {
    if (!latched_) latch_ = counter0();  // a second latch before the read is ignored
    latched_ = true;
    check_plain_reads();
    return;
  }
  held_ = counter0();
  mode_ = (value >> 1) & 7;
  if (mode_ >= 6) mode_ -= 4;  // 6 and 7 are 2 and 3
  shape_count();
  access_ = (value >> 4) & 3;
  counting_ = false;
  pending_ = false;
  latched_ = false;
  read_high_ = write_high_ = false;
  check_plain_reads();
  arm();
}

// The BIOS's IRQ 0 handler: count the tick, roll over at midnight, run the user timer hook
// (interrupt 1Ch), acknowledge.
void Pit::bios_timer_isr(void* ctx) {
  Machine& m = static_cast<Pit*>(ctx)->m_;
  Memory& mem = m.memory();
  uint32_t ticks = mem.read16(kTickCount) | static_cast<uint32_t>(mem.read16(kTickCount + 2)) << 16;
  if (++ticks >= kTicksPerDay) {
    ticks = 0;
    mem.write8(kMidnight, 1);
  }
  mem.write16(kTickCount, static_cast<uint16_t>(ticks));
  mem.write16(kTickCount + 2, static_cast<uint16_t>(ticks >> 16));
  IsrVector hook = m.vector(0x1C);
  if (hook.fn) hook.fn(hook.ctx);
  m.out8(0x20, 0x20);
}

}  // namespace plovika
