#include "platform/scheduler.h"

#include <algorithm>
#include <limits>

namespace plovika {

Event::~Event() {
  if (scheduler_) scheduler_->forget(*this);
}

Scheduler::~Scheduler() {
  for (Event* e : known_) {
    e->when_ = kNever;
    e->scheduler_ = nullptr;
  }
}

void Scheduler::arm(Event& e, Time at) {
  if (e.scheduler_ != this) {
    if (e.scheduler_) e.scheduler_->forget(e);
    known_.push_back(&e);
    e.scheduler_ = this;
  }
  e.when_ = std::max(at, now_);
  e.order_ = order_++;
  // Armed last, it wins no tie: it comes first only when strictly earlier.
  if (stale_) return;
  if (first_ == &e) {
    mark_stale();
  } else if (!first_ || e.when_ < first_->when_) {
    first_ = &e;
    due_by_ = e.when_;
  }
}

void Scheduler::mark_stale() const {
  stale_ = true;
  due_by_ = std::numeric_limits<Time>::min();
}

void Scheduler::cancel(Event& e) {
  if (e.scheduler_ != this) return;
  e.when_ = kNever;  // idle, but still known: arming it again costs no search
  if (first_ == &e) mark_stale();
}

void Scheduler::forget(Event& e) {
  if (e.scheduler_ != this) return;
  cancel(e);
  e.scheduler_ = nullptr;
  known_.erase(std::find(known_.begin(), known_.end(), &e));
}

void Scheduler::find_first() const {
  // Idle events stand at kNever, which no armed one reaches: they never win.
  Event* first = nullptr;
  Time first_when = kNever;
  for (Event* e : known_) {
    const Time when = e->when_;
    if (when < first_when || (when == first_when && first && e->order_ < first->order_)) {
      first = e;
      first_when = when;
    }
  }
  first_ = first;
  stale_ = false;
  due_by_ = first_when;
}

void Scheduler::fire(Event& e) {
  now_ = std::max(now_, e.when_);
  e.when_ = kNever;
  mark_stale();  // it was the first
  e.fire_();
}

}  // namespace plovika
