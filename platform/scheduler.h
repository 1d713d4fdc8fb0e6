// Events on the virtual time line.
//
// Every device owns its events; an event is either armed for one moment or idle. Devices re-arm
// periodic events from inside their callbacks. There is no pool: an armed event cannot be lost.
// An event is the handle of its place in the scheduler: destroying an armed event takes it out,
// so it never fires after its owner is gone, and a scheduler that goes first lets its events go.
#pragma once

#include <functional>
#include <vector>

#include "platform/time.h"

namespace plovika {

class Scheduler;

class Event {
 public:
  explicit Event(std::function<void()> fire) : fire_(std::move(fire)) {}
  ~Event();
  // The scheduler keeps the event's address while it is armed.
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  Time when() const { return when_; }
  bool armed() const { return when_ != kNever; }

 private:
  friend class Scheduler;
  std::function<void()> fire_;
  Scheduler* scheduler_ = nullptr;  // the one it was last armed in, until it goes
  Time when_ = kNever;
  uint64_t order_ = 0;  // ties at one moment fire in the order they were armed
};

class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  Time now() const { return now_; }
  // Arms `e` for `at` (not before now), replacing an earlier arming.
  void arm(Event& e, Time at);
  void cancel(Event& e);
  // The moment of the earliest armed event, or kNever.
  Time next() const {
    const Event* e = first();
    return e ? e->when_ : kNever;
  }
  // A moment at or before the earliest armed event: its very moment while that is known, and
  // the beginning of time while it is to be looked for again. Asked at every port access, it
  // answers "nothing due yet" with one comparison.
  Time due_by() const { return due_by_; }
  // Moves the clock to `t` (never backwards) without firing anything.
  void set_now(Time t) {
    if (t > now_) now_ = t;
  }
  // Fires the earliest event if it is due at or before `t`, moving the clock to its moment.
  // Returns false when nothing was due.
  bool fire_next_due(Time t) {
    Event* e = first();
    if (!e || e->when_ > t) return false;  // the usual answer, asked at every access
    fire(*e);
    return true;
  }

 private:
  friend class Event;  // which the scheduler forgets when it goes
  Event* first() const {
    if (stale_) find_first();
    return first_;
  }
  void fire(Event& e);
  void mark_stale() const;
  // The first event fired, went idle or moved later: the runner-up takes its place while it is
  // known, and the first is looked for again otherwise.
  void first_gone();
  // Finds the event that fires first again, after the one that did was re-armed or went, and
  // the runner-up with it.
  void find_first() const;

  // Takes `e` off the scheduler's list for good: it is going, or moving to another one.
  void forget(Event& e);
  // Lists `e`, armed here for the first time, as this scheduler's, and arms it: out of line,
  // so that arming an event already listed, as every periodic source does, calls nothing.
  [[gnu::noinline]] void adopt_and_arm(Event& e, Time at);

  // Every event armed here that still exists, armed or idle: events fire and arm themselves
  // again all the time, and keeping them listed saves taking them off and putting them back.
  std::vector<Event*> known_;
  // The earliest, ties broken by the order of arming. When it goes or moves, it is looked for
  // again only when asked: an event that fires usually arms itself again straight away.
  mutable Event* first_ = nullptr;
  mutable bool stale_ = false;
  // While second_known_, the earliest armed event but the first (nullptr when there is none):
  // the 1,024 Hz clock's event fires and comes back a thousand times a second, and most times
  // it or the runner-up is first again without a look at every event.
  mutable Event* second_ = nullptr;
  mutable bool second_known_ = false;
  mutable Time due_by_ = kNever;
  Time now_ = 0;
  uint64_t order_ = 0;
};

}  // namespace plovika
