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
}

void Scheduler::cancel(Event& e) {
  if (e.scheduler_ != this) return;
  e.when_ = kNever;
  e.scheduler_ = nullptr;
  armed_.erase(std::find(armed_.begin(), armed_.end(), &e));
}

Time Scheduler::next() const {
  Time t = kNever;
  for (const Event* e : armed_) t = std::min(t, e->when_);
  return t;
}

bool Scheduler::fire_next_due(Time t) {
  Event* first = nullptr;
  for (Event* e : armed_) {
    if (!first || e->when_ < first->when_ ||
        (e->when_ == first->when_ && e->order_ < first->order_)) {
      first = e;
    }
  }
  if (!first || first->when_ > t) return false;
  now_ = std::max(now_, first->when_);
  cancel(*first);
  first->fire_();
  return true;
}

}  // namespace plovika
