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
  if (first_ == &e) {
    find_first();
  } else if (!first_ || e.when_ < first_->when_) {
    first_ = &e;
  }
}

void Scheduler::cancel(Event& e) {
  if (e.scheduler_ != this) return;
  e.when_ = kNever;
  e.scheduler_ = nullptr;
  armed_.erase(std::find(armed_.begin(), armed_.end(), &e));
  if (first_ == &e) find_first();
}

void Scheduler::find_first() {
  first_ = nullptr;
  for (Event* e : armed_) {
    if (!first_ || e->when_ < first_->when_ ||
        (e->when_ == first_->when_ && e->order_ < first_->order_)) {
      first_ = e;
    }
  }
}

void Scheduler::fire_first() {
  Event* first = first_;
  now_ = std::max(now_, first->when_);
  cancel(*first);
  first->fire_();
}

}  // namespace plovika
