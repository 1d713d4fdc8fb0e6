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

void Scheduler::adopt_and_arm(Event& e, Time at) {
  if (e.scheduler_) e.scheduler_->forget(e);
  known_.push_back(&e);
  e.scheduler_ = this;
  arm(e, at);
}

void Scheduler::arm(Event& e, Time at) {
  if (e.scheduler_ != this) return adopt_and_arm(e, at);
  e.when_ = std::max(at, now_);
  e.order_ = order_++;
  // Armed last, it wins no tie: it comes first only when strictly earlier.
  if (stale_) return;
  if (first_ == &e) {
    // Still first while strictly earlier than the runner-up.
    if (second_known_ && (!second_ || e.when_ < second_->when_)) {
      due_by_ = e.when_;
    } else {
      first_gone();
    }
  } else if (!first_ || e.when_ < first_->when_) {
    // The old first comes next: it was earlier than every other event.
    second_ = first_;
    second_known_ = true;
    first_ = &e;
    due_by_ = e.when_;
  } else if (second_ == &e) {
    second_known_ = false;  // it may have moved behind another
  } else if (second_known_ && (!second_ || e.when_ < second_->when_)) {
    second_ = &e;
  }
}

void Scheduler::first_gone() {
  if (!second_known_) {
    mark_stale();
    return;
  }
  first_ = second_;
  due_by_ = second_ ? second_->when_ : kNever;
  second_known_ = false;
}

void Scheduler::mark_stale() const {
  stale_ = true;
  second_known_ = false;
  due_by_ = std::numeric_limits<Time>::min();
}

void Scheduler::cancel(Event& e) {
  if (e.scheduler_ != this) return;
  e.when_ = kNever;  // idle, but still known: arming it again costs no search
  if (stale_) return;
  if (first_ == &e) {
    first_gone();
  } else if (second_ == &e) {
    second_known_ = false;
  }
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
  Event* second = nullptr;
  const auto before = [](const Event* a, const Event* b) {
    return !b || a->when_ < b->when_ || (a->when_ == b->when_ && a->order_ < b->order_);
  };
  for (Event* e : known_) {
    if (e->when_ == kNever) continue;
    if (before(e, first)) {
      second = first;
      first = e;
    } else if (before(e, second)) {
      second = e;
    }
  }
  first_ = first;
  second_ = second;
  second_known_ = true;
  stale_ = false;
  due_by_ = first ? first->when_ : kNever;
}

void Scheduler::fire(Event& e) {
  now_ = std::max(now_, e.when_);
  e.when_ = kNever;
  first_gone();  // it was the first
  e.fire_();
}

}  // namespace plovika
