// One emulated PC: virtual time, the port bus, the processor's interrupt logic, memory, the
// standard devices and the DOS and BIOS services. There are no globals: a test may build as
// many machines as it likes.
//
// The program runs as ordinary C++ calls on the machine. Time passes only where a real PC
// would spend it: each port access takes about a microsecond, waits let time run to the next
// event. When time passes an event that raises an unmasked interrupt while interrupts are
// enabled, the installed handler runs right there, as between two instructions; a handler that
// enables interrupts and touches ports may be entered again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_sink.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/port_bus.h"
#include "platform/scheduler.h"
#include "platform/sound_card.h"
#include "platform/time.h"

namespace plovika {

class Rtc;
class Pit;
class Dma;
class Vga;
class Keyboard;
class Dos;
class SoundBlaster;
class Gus;

// An entry of the interrupt vector table: the handler and the object it serves. Saving a vector
// and putting it back later gives the machine its old handler back.
struct IsrVector {
  void (*fn)(void* ctx) = nullptr;
  void* ctx = nullptr;
  bool operator==(const IsrVector&) const = default;
};

// The program ended through the DOS exit function (or a run-time error).
struct ProgramExit {
  int status;
};
// The host stopped the machine: a time limit passed or the window was closed.
struct MachineStopped {
  enum class Why { kTimeout, kClosed } why;
};

struct MachineConfig {
  bool cpu_8086 = false;                   // the processor check sees an 8086-class processor
  std::vector<std::string> environment;    // "NAME=value", in block order
  std::string command_line;                // what follows the program's name, as typed
  std::string directory = ".";             // the current directory of the file services
  Time time_of_day = 12 * 3600 * kSecond;  // the clock's reading at power-on
  // The Sound Blaster fitted: kCardSbPro a Pro 2, kCardSb a 2.0, any other value none. A
  // machine may have it and the gus card both, each with its own port, interrupt and DMA channel.
  SoundCard sound_blaster = kCardNone;
  uint16_t sb_port = 0x220;
  uint8_t sb_irq = 7;
  uint8_t sb_dma = 1;
  bool gus = false;  // the gus card
  uint16_t gus_port = 0x240;
  uint8_t gus_dma = 5;  // 0: no DMA channel reaches the card
  uint8_t gus_irq = 11;
};

// Why the cards of `c` cannot sit in one machine together, or empty when they can: two cards
// on one interrupt line would each take the other's interrupts for its own (and the handler
// of one would be replaced by the other's), two on one DMA channel would both answer its
// requests. (Two devices on one port are refused by the port bus itself.)
std::string irq_clash(const MachineConfig& c);
std::string dma_clash(const MachineConfig& c);

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }

  // --- time ---
  Time now() const { return scheduler_.now(); }
  Scheduler& scheduler() { return scheduler_; }
  // Lets `span` of virtual time pass: events fire in order and interrupts are taken.
  void advance(Time span) { run_to(now() + (span > 0 ? span : 0)); }
  // Lets time run to the next event (at least a microsecond): the body of every idle wait.
  void idle();
  // After `t` the machine stops with MachineStopped{kTimeout}.
  void set_deadline(Time t) {
    deadline_ = t;
    set_quiet_until();
  }

  // --- ports (each access takes kPortAccess) ---
  static constexpr Time kPortAccess = kMicrosecond;
  // In the header: a program polls a port hundreds of thousands of times a run, and the call
  // and its saved registers cost about as much as the access itself.
  uint8_t in8(uint16_t port) {
    if (bus_.tells_stable(port)) return polled_in8(port);
    const uint8_t v = bus_.in8(port);
    // A read whose answer may change at any moment: it takes its access and ends any polling
    // loop before it.
    poll_end_ = -1;
    advance(kPortAccess);
    return v;
  }
  void out8(uint16_t port, uint8_t value) {
    poll_repeats_ = 0;
    bus_.out8(port, value);
    advance(kPortAccess);
  }
  uint16_t in16(uint16_t port);
  void out16(uint16_t port, uint16_t value);
  PortBus& bus() { return bus_; }

  // --- processor ---
  void cli() { if_ = false; }
  void sti();
  IsrVector vector(uint8_t n) const { return vectors_[n]; }
  void set_vector(uint8_t n, IsrVector v) { vectors_[n] = v; }
  // The FLAGS word read back after the program cleared it: bits 12-15 stick on an 8086.
  uint16_t flags_after_clear() const { return config_.cpu_8086 ? 0xF002 : 0x0002; }
  // Takes pending interrupts now, if the flag allows.
  void deliver_interrupts() {
    if (if_ && pic_.requested()) take_interrupts();
  }

  // --- memory and devices ---
  Memory& memory() { return memory_; }
  Pic& pic() { return pic_; }
  Rtc& rtc() { return *rtc_; }
  Pit& pit() { return *pit_; }
  Dma& dma() { return *dma_; }
  Vga& vga() { return *vga_; }
  Keyboard& keyboard() { return *keyboard_; }
  Dos& dos() { return *dos_; }
  SoundBlaster* sound_blaster() { return sound_blaster_.get(); }
  Gus* gus() { return gus_.get(); }
  // Renders every sound card's output up to now and hands it to the host: at the end of a run,
  // what the cards made since their last hand-over would otherwise never reach it.
  void render_sound_to_now();

  // --- host ---
  void attach_host(HostSink* host) {
    host_ = host;
    set_quiet_until();
  }
  HostSink* host() const { return host_; }

 private:
  // Most calls come from a port access with no event due, no deadline or pacing near and
  // nothing to deliver: that path only moves the clock, without a call.
  void run_to(Time target) {
    if (scheduler_.due_by() > target && target <= quiet_until_ && !(if_ && pic_.requested())) {
      scheduler_.set_now(target);
      return;
    }
    run_to_attending(target);
  }
  // run_to when something may need doing on the way: events, the deadline, interrupts, pacing.
  [[gnu::noinline]] void run_to_attending(Time target);
  // Out of line, the rarer parts of run_to: events due by `target`, and the host's pacing.
  [[gnu::noinline]] void fire_due_events(Time target);
  [[gnu::noinline]] void pace_host();
  // A read of a port whose device tells how long its answer holds: a polling loop there lets
  // time jump.
  [[gnu::noinline]] uint8_t polled_in8(uint16_t port);
  void take_interrupts();
  void check_deadline() const;

  MachineConfig config_;
  Scheduler scheduler_;
  PortBus bus_;
  Memory memory_;
  Pic pic_;
  IsrVector vectors_[256] = {};
  bool if_ = true;
  // The last moment by which neither the deadline nor the host's pacing asks for anything.
  void set_quiet_until() {
    quiet_until_ = host_ ? std::min(deadline_, last_pace_ + kMillisecond - 1) : deadline_;
  }

  Time deadline_ = kNever;
  HostSink* host_ = nullptr;
  Time last_pace_ = 0;
  Time quiet_until_ = kNever;
  // Idle-loop detection: the same port read with the same answer again and again, each read
  // starting the moment the one before it ended.
  uint16_t poll_port_ = 0;
  uint8_t poll_value_ = 0;
  int poll_repeats_ = 0;
  Time poll_end_ = -1;

  std::unique_ptr<Rtc> rtc_;
  std::unique_ptr<Pit> pit_;
  std::unique_ptr<Dma> dma_;
  std::unique_ptr<Vga> vga_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<SoundBlaster> sound_blaster_;
  std::unique_ptr<Gus> gus_;
};

}  // namespace plovika
