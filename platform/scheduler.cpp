#include "platform/scheduler.h"

#include <algorithm>

namespace plovika {

Event::~Event() {
  if (scheduler_) scheduler_->cancel(*this);
}

Scheduler::~Scheduler() {
  for (Event* e : armed_) {
    e->when_ = kNever;
    e->scheduler_ = nullptr;
  }
}

void Scheduler::arm(Event& e, Time at) {
  if (e.scheduler_ != this) {
    if (e.scheduler_) e.scheduler_->cancel(e);
    armed_.push_back(&e);
    e.scheduler_ = this;
  }
  e.when_ = std::max(at, now_);
  e.order_ = order_++;
  // Armed last, it wins no tie: it comes first only when strictly earlier.
  if (stale_) return;
  if (first_ == &e) {
    stale_ = true;
  } else if (!first_ || e.when_ < first_->when_) {
    first_ = &e;
  }
}

void Scheduler::cancel(Event& e) {
  if (e.scheduler_ != this) return;
  e.when_ = kNever;
  e.scheduler_ = nullptr;
  armed_.erase(std::find(armed_.begin(), armed_.end(), &e));
  if (first_ == &e) stale_ = true;
}

void Scheduler::find_first() const {
  first_ = nullptr;
  stale_ = false;
  for (Event* e : armed_) {
    if (!first_ || e->when_ < first_->when_ ||
        (e->when_ == first_->when_ && e->order_ < first_->order_)) {
      first_ = e;
    }
  }
}

void Scheduler::fire(Event& e) {
  now_ = std::max(now_, e.when_);
  cancel(e);
  e.fire_();
}

}  // namespace plovika
