#include "platform/machine.h"

#include <algorithm>
#include <cstdio>

#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/gus.h"
#include "platform/keyboard.h"
#include "platform/pit.h"
#include "platform/rtc.h"
#include "platform/sound_blaster.h"
#include "platform/vga.h"

namespace plovika {

namespace {
// What the BIOS leaves on hardware interrupts nobody claims: acknowledge and return, so a
// stray line cannot block the controllers.
void end_of_interrupt_only(void* ctx) {
  auto& m = *static_cast<Machine*>(ctx);
  if (m.pic().in_service(1)) m.out8(0xA0, 0x20);
  m.out8(0x20, 0x20);
}
}  // namespace

namespace {
bool both_cards(const MachineConfig& c) { return is_sound_blaster(c.sound_blaster) && c.gus; }

std::string cannot_share(const char* what, int number) {
  char line[80];
  std::snprintf(line, sizeof line, "the Sound Blaster and the gus card cannot share %s %d", what,
                number);
  return line;
}
}  // namespace

std::string irq_clash(const MachineConfig& c) {
  if (!both_cards(c) || c.gus_irq != c.sb_irq) return {};
  return cannot_share("interrupt line", c.sb_irq);
}

std::string dma_clash(const MachineConfig& c) {
  if (!both_cards(c) || c.gus_dma == 0 || c.gus_dma != c.sb_dma) return {};
  return cannot_share("DMA channel", c.sb_dma);
}

Machine::Machine(MachineConfig config) : config_(std::move(config)), pic_(bus_) {
  for (uint8_t n = 0x08; n < 0x10; ++n) vectors_[n] = {&end_of_interrupt_only, this};
  for (uint8_t n = 0x70; n < 0x78; ++n) vectors_[n] = {&end_of_interrupt_only, this};
  // Devices install the BIOS's own handlers (timer tick, keyboard, clock) as they come up.
  rtc_ = std::make_unique<Rtc>(*this);
  pit_ = std::make_unique<Pit>(*this);
  dma_ = std::make_unique<Dma>(*this);
  vga_ = std::make_unique<Vga>(*this);
  keyboard_ = std::make_unique<Keyboard>(*this);
  dos_ = std::make_unique<Dos>(*this);
  if (is_sound_blaster(config_.sound_blaster)) {
    sound_blaster_ = std::make_unique<SoundBlaster>(*this, config_.sound_blaster == kCardSbPro,
                                                    config_.sb_port, config_.sb_irq,
                                                    config_.sb_dma);
  }
  if (config_.gus) {
    gus_ = std::make_unique<Gus>(*this, config_.gus_port, config_.gus_dma, config_.gus_irq);
  }
}

Machine::~Machine() = default;

void Machine::render_sound_to_now() {
  if (sound_blaster_) sound_blaster_->render_to_now();
  if (gus_) gus_->render_to_now();
}

void Machine::check_deadline() const {
  if (now() > deadline_) throw MachineStopped{MachineStopped::Why::kTimeout};
}

void Machine::fire_due_events(Time target) {
  while (scheduler_.fire_next_due(target)) {
    check_deadline();
    deliver_interrupts();
  }
}

void Machine::pace_host() {
  last_pace_ = now();
  set_quiet_until();
  host_->pace(now());
}

void Machine::run_to_attending(Time target) {
  if (scheduler_.next() <= target) fire_due_events(target);
  scheduler_.set_now(target);
  check_deadline();
  deliver_interrupts();
  if (host_ && now() - last_pace_ >= kMillisecond) pace_host();
}

void Machine::idle() {
  Time next = scheduler_.next();
  run_to(std::max(next == kNever ? now() + kMillisecond : next, now() + kMicrosecond));
}

void Machine::sti() {
  if_ = true;
  deliver_interrupts();
}

void Machine::take_interrupts() {
  // Asked first here, without a call: after a handler nothing more is usually waiting.
  while (if_ && pic_.requested()) {
    auto v = pic_.acknowledge();
    if (!v) return;
    IsrVector h = vectors_[*v];
    if_ = false;  // the processor clears IF on entry ...
    if (h.fn) h.fn(h.ctx);
    if_ = true;  // ... and IRET restores the interrupted code's flags, which had IF set
  }
}

uint8_t Machine::polled_in8(uint16_t port) {
  const uint8_t v = bus_.in8(port);
  // Only reads that follow one another with nothing in between make a polling loop: not the
  // one read of each interrupt's handler, nor reads with waits or other accesses between.
  if (port == poll_port_ && v == poll_value_ && now() == poll_end_) {
    ++poll_repeats_;
  } else {
    poll_port_ = port;
    poll_value_ = v;
    poll_repeats_ = 0;
  }
  Time step = kPortAccess;
  if (poll_repeats_ >= 2) {
    // A polling loop that keeps reading the same answer: let time jump to the read that would
    // first see a change (or come after the next event). Reads come a port access apart, so
    // that is the first whole access at or after the moment: landing on the moment itself
    // would shift every later access of the program by a fraction of a microsecond.
    Time until = std::min(bus_.stable_until(port, now()), scheduler_.next());
    Time gap = until - now();
    if (until == kNever) {
      step = gap;
    } else if (gap > step) {
      step = (gap + step - 1) / step * step;
    }
  }
  advance(step);
  poll_end_ = now();
  return v;
}

uint16_t Machine::in16(uint16_t port) {
  poll_repeats_ = 0;
  uint16_t v = bus_.in16(port);
  advance(kPortAccess);
  return v;
}

void Machine::out16(uint16_t port, uint16_t value) {
  poll_repeats_ = 0;
  bus_.out16(port, value);
  advance(kPortAccess);
}

}  // namespace plovika
