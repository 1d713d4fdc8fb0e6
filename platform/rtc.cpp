#include "platform/rtc.h"

#include <algorithm>

#include "platform/machine.h"

namespace plovika {

namespace {

constexpr Time kDay = 24 * 3600 * kSecond;
// The update-in-progress bit rises 244 us before an update cycle, which lasts 1,984 us; the time
// registers change when the cycle ends.
constexpr Time kUpdateInProgress = (244 + 1984) * kMicrosecond;
// The date the clock shows on the first day: Friday, 10 March 1995 (days since 1 January 1970).
constexpr int64_t kFirstDay = 9199;
constexpr uint8_t kBinaryMode = 0x04, k24HourMode = 0x02;

struct Date {
  int year, month, day;
};

// The proleptic Gregorian calendar date of a day number counted from 1 January 1970.
Date civil_from_days(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<int>(z - era * 146097);
  int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int mp = (5 * doy + 2) / 153;
  int day = doy - (153 * mp + 2) / 5 + 1;
  int month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(yoe + era * 400) + (month <= 2), month, day};
}

uint8_t to_bcd(int v) { return static_cast<uint8_t>(v / 10 << 4 | v % 10); }

// The first edge of `clock` after `t`, counting on from the edge count `known`: out of line,
// so that its callers' usual case keeps to a few registers.
[[gnu::noinline]] Time first_edge_after(const RateClock& clock, uint64_t known, Time t) {
  return clock.at(clock.count_through_from(known, t));
}

// The first edge of `clock` after `t`, given an edge count `known` reached by then and its
// moment: asked at every interrupt, that moment itself is usually the answer.
Time edge_after(const RateClock& clock, uint64_t known, Time known_at, Time t) {
  return known_at > t ? known_at : first_edge_after(clock, known, t);
}

// Moves an edge count and its moment on to the first edge after `t`, once `t` has reached it.
void pass_edges(const RateClock& clock, uint64_t& count, Time& at, Time t) {
  if (at > t) return;
  count = clock.count_through_from(count + 1, t);
  at = clock.at(count);
}

}  // namespace

Rtc::Rtc(Machine& m)
    : m_(m), event_([this] {
        update_irq();
        // With the line raised no interrupt can come until register C is read, which arms the
        // event again; it has just fired, so it is idle already.
        if (!irq_line_) arm();
      }) {
  Time into_second = m.config().time_of_day % kSecond;
  updates_ = RateClock(1, 1, (kSecond - into_second) % kSecond);
  update_read_count_ = updates_.count_through(c_read_at_);
  update_flag_at_ = updates_.at(update_read_count_);
  cmos_[kRegA] = 0x26;  // 32.768 kHz time base, 1,024 Hz periodic rate
  set_periodic_clock();
  cmos_[kRegB] = k24HourMode;
  cmos_[0x15] = 0x80;  // 640 KiB of base memory
  cmos_[0x16] = 0x02;
  uint16_t sum = 0;
  for (int i = 0x10; i < 0x2E; ++i) sum = static_cast<uint16_t>(sum + cmos_[i]);
  cmos_[0x2E] = static_cast<uint8_t>(sum >> 8);
  cmos_[0x2F] = static_cast<uint8_t>(sum);

  PortHandler h;
  h.ctx = this;
  h.in = [](void* rtc, uint16_t port) {
    Rtc& r = *static_cast<Rtc*>(rtc);
    return port == kIndexPort ? static_cast<uint8_t>(r.index_ | (r.nmi_masked_ ? 0x80 : 0))
                              : r.read_data();
  };
  h.out = [](void* rtc, uint16_t port, uint8_t v) {
    Rtc& r = *static_cast<Rtc*>(rtc);
    if (port == kDataPort) {
      r.write_data(v);
      return;
    }
    r.index_ = v & 0x7F;
    r.nmi_masked_ = (v & 0x80) != 0;
  };
  m.bus().map(kName, kIndexPort, kDataPort, h);
  m.set_vector(kVector, {&bios_clock_isr, this});
}

uint32_t Rtc::selected_hz() const {
  unsigned rs = cmos_[kRegA] & 0x0F;
  if (rs == 0) return 0;
  // With the 32.768 kHz time base the two lowest selections tap the divider chain further
  // down: 256 Hz and 128 Hz instead of 32,768 and 16,384.
  if (rs <= 2) return 512u >> rs;
  return 32768u >> (rs - 1);
}

void Rtc::set_periodic_clock() {
  periodic_hz_ = selected_hz();
  if (periodic_hz_) periodic_ = RateClock(periodic_hz_, 1);
  periodic_read_count_ = periodic_.count_through(c_read_at_);
  periodic_flag_at_ = periodic_hz_ ? periodic_.at(periodic_read_count_) : kNever;
}

uint8_t Rtc::flags_since_read() const {
  Time now = m_.now();
  uint8_t flags = 0;
  if (now >= periodic_flag_at_) flags |= kPeriodicFlag;
  if (now >= update_flag_at_) flags |= kUpdateFlag;
  return flags;
}

void Rtc::update_irq() {
  if (irq_line_ || !(flags_since_read() & cmos_[kRegB] & (kPeriodicFlag | kUpdateFlag))) return;
  irq_line_ = true;
  m_.pic().raise(8);
}

void Rtc::arm() {
  Time next = kNever;
  Time now = m_.now();
  uint8_t b = cmos_[kRegB];
  if (!irq_line_ && (b & kPeriodicEnable) && periodic_hz_) {
    next = edge_after(periodic_, periodic_read_count_, periodic_flag_at_, now);
  }
  if (!irq_line_ && (b & kUpdateEnable)) {
    next = std::min(next, edge_after(updates_, update_read_count_, update_flag_at_, now));
  }
  if (next == kNever) {
    m_.scheduler().cancel(event_);
  } else {
    m_.scheduler().arm(event_, next);
  }
}

uint8_t Rtc::read_status_c() {
  uint8_t flags = flags_since_read();
  if (irq_line_ || (flags & cmos_[kRegB] & (kPeriodicFlag | kUpdateFlag))) flags |= kIrqFlag;
  c_read_at_ = m_.now();
  // With no periodic rate its flag moment stays kNever, and its count waits for a new rate.
  pass_edges(periodic_, periodic_read_count_, periodic_flag_at_, c_read_at_);
  pass_edges(updates_, update_read_count_, update_flag_at_, c_read_at_);
  irq_line_ = false;
  arm();
  return flags;
}

uint8_t Rtc::read_time(uint8_t index) const {
  Time t = m_.config().time_of_day + m_.now();
  Date date = civil_from_days(kFirstDay + t / kDay);
  int64_t seconds = t % kDay / kSecond;
  int v = 0;
  // clang-format off
  switch (index) {
    case 0: v = static_cast<int>(seconds % 60); break;
    case 2: v = static_cast<int>(seconds / 60 % 60); break;
    case 4: v = static_cast<int>(seconds / 3600); break;
    case 6: v = static_cast<int>((kFirstDay + t / kDay + 4) % 7) + 1; break;  // 1 is Sunday
    case 7: v = date.day; break;
    case 8: v = date.month; break;
    case 9: v = date.year % 100; break;
    default: v = date.year / 100; break;  // 32h, the century
  }
  // clang-format on
  uint8_t b = cmos_[kRegB];
  bool pm = false;
  if (index == 4 && !(b & k24HourMode)) {
    pm = v >= 12;
    v = (v + 11) % 12 + 1;
  }
  auto out = static_cast<uint8_t>((b & kBinaryMode) ? v : to_bcd(v));
  return static_cast<uint8_t>(out | (pm ? 0x80 : 0));
}

uint8_t Rtc::read_data() {
  switch (index_) {
    // clang-format off
    case 0: case 2: case 4: case 6: case 7: case 8: case 9: case 0x32:
      // clang-format on
      return read_time(index_);
    case kRegA: {
      const Time now = m_.now();
      Time to_update = edge_after(updates_, update_read_count_, update_flag_at_, now) - now;
      auto uip = static_cast<uint8_t>(to_update <= kUpdateInProgress ? 0x80 : 0);
      return static_cast<uint8_t>((cmos_[kRegA] & 0x7F) | uip);
    }
    case kRegC:
      return read_status_c();
    case kRegD:
      return 0x80;  // the battery is good
    default:
      return cmos_[index_];
  }
}

void Rtc::write_data(uint8_t value) {
  switch (index_) {
    // clang-format off
    case 0: case 2: case 4: case 6: case 7: case 8: case 9: case 0x32:
    case kRegC: case kRegD:
      // clang-format on
      return;  // the clock follows the machine's time of day; C and D are read-only
    case kRegA:
      cmos_[kRegA] = value & 0x7F;  // bit 7, update in progress, is read-only
      set_periodic_clock();
      arm();
      return;
    case kRegB:
      cmos_[kRegB] = value;
      // The line follows the enabled flags: turning an interrupt off drops it.
      if (!(flags_since_read() & value & (kPeriodicFlag | kUpdateFlag))) irq_line_ = false;
      update_irq();
      arm();
      return;
    default:
      cmos_[index_] = value;
  }
}

// The BIOS's IRQ 8 handler: acknowledge the clock, then both interrupt controllers.
void Rtc::bios_clock_isr(void* ctx) {
  Machine& m = static_cast<Rtc*>(ctx)->m_;
  m.out8(kIndexPort, kRegC);
  m.in8(kDataPort);
  m.out8(0xA0, 0x20);
  m.out8(0x20, 0x20);
}

}  // namespace plovika
