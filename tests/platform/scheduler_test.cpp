// The scheduler: the order events fire in, and events whose owner goes away while they are armed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/scheduler.h"

namespace plovika {
namespace {

// Fires everything due by `t`.
void run_to(Scheduler& s, Time t) {
  while (s.fire_next_due(t)) {
  }
}

// A device with one event, writing its name to a log the test keeps when it fires.
struct Owner {
  Owner(std::vector<std::string>& log, std::string name)
      : event([&log, name] { log.push_back(name); }) {}
  Event event;
};

TEST(Scheduler, EarliestFirstAndTiesInTheOrderArmed) {
  Scheduler s;
  std::vector<std::string> log;
  Owner a(log, "a"), b(log, "b"), c(log, "c"), d(log, "d");
  s.arm(a.event, 20);
  s.arm(b.event, 10);
  s.arm(c.event, 20);
  s.arm(d.event, 10);
  s.arm(b.event, 10);  // re-arming for the same moment goes behind those armed since
  run_to(s, 30);
  EXPECT_EQ(log, (std::vector<std::string>{"d", "b", "a", "c"}));
  EXPECT_EQ(s.now(), 20);
  EXPECT_EQ(s.next(), kNever);
}

// Arms, cancels and fires events in a long mixed sequence, some from inside their own firing
// as devices do, with many ties; after every step the earliest event and the one that fires
// must be those a plain search over all of them picks.
TEST(Scheduler, AnyMixOfArmingCancellingAndFiringKeepsTheOrder) {
  constexpr int kEvents = 6;
  Scheduler s;
  uint32_t seed = 12345;
  const auto random = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  struct Slot {
    Time when = kNever;
    uint64_t order = 0;
  };
  std::vector<Slot> model(kEvents);
  uint64_t order = 0;
  int fired = -1;
  std::vector<std::unique_ptr<Event>> events;
  const auto arm = [&](int i, Time at) {
    s.arm(*events[i], at);
    model[i] = {std::max(at, s.now()), order++};
  };
  for (int i = 0; i < kEvents; ++i) {
    events.push_back(std::make_unique<Event>([&, i] {
      fired = i;
      model[i].when = kNever;
      if (random(2)) arm(i, s.now() + random(4));  // a periodic device arms itself again
    }));
  }
  const auto earliest = [&] {
    int first = -1;
    for (int i = 0; i < kEvents; ++i) {
      if (model[i].when == kNever) continue;
      if (first < 0 || model[i].when < model[first].when ||
          (model[i].when == model[first].when && model[i].order < model[first].order)) {
        first = i;
      }
    }
    return first;
  };
  for (int step = 0; step < 20000; ++step) {
    const int i = static_cast<int>(random(kEvents));
    switch (random(3)) {
      case 0:
        arm(i, s.now() + random(6));
        break;
      case 1:
        s.cancel(*events[i]);
        model[i].when = kNever;
        break;
      default: {
        const int expected = earliest();
        const Time by = s.now() + 3;
        const bool due = expected >= 0 && model[expected].when <= by;
        fired = -1;
        ASSERT_EQ(s.fire_next_due(by), due) << "step " << step;
        if (due) {
          ASSERT_EQ(fired, expected) << "step " << step;
        }
      }
    }
    const int first = earliest();
    ASSERT_EQ(s.next(), first < 0 ? kNever : model[first].when) << "step " << step;
  }
}

TEST(Scheduler, EventDestroyedWhileArmedNeverFires) {
  Scheduler s;
  std::vector<std::string> log;
  auto gone = std::make_unique<Owner>(log, "gone");
  Owner stays(log, "stays");
  s.arm(gone->event, 5);
  s.arm(stays.event, 10);
  gone.reset();
  EXPECT_EQ(s.next(), 10) << "the destroyed event no longer counts as the next";
  run_to(s, 100);
  EXPECT_EQ(log, std::vector<std::string>{"stays"});
}

TEST(Scheduler, EventDestroyedByAnotherAtTheSameMomentNeverFires) {
  Scheduler s;
  std::vector<std::string> log;
  auto second = std::make_unique<Owner>(log, "second");
  Event first([&] {
    log.push_back("first");
    second.reset();
  });
  s.arm(first, 7);
  s.arm(second->event, 7);
  run_to(s, 7);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  EXPECT_FALSE(s.fire_next_due(kNever - 1));
}

TEST(Scheduler, CancelledEventStaysQuietAndCanBeArmedAgain) {
  Scheduler s;
  std::vector<std::string> log;
  Owner o(log, "o");
  s.arm(o.event, 3);
  s.cancel(o.event);
  s.cancel(o.event);  // cancelling an idle event does nothing
  EXPECT_FALSE(o.event.armed());
  run_to(s, 10);
  EXPECT_TRUE(log.empty());
  s.set_now(10);
  s.arm(o.event, 5);  // not before now: fires at once
  EXPECT_EQ(o.event.when(), 10);
  run_to(s, 10);
  EXPECT_EQ(log, std::vector<std::string>{"o"});
  EXPECT_FALSE(o.event.armed());
}

// The event outlives the scheduler it was armed in (a device a test keeps after its machine).
TEST(Scheduler, SchedulerGoneFirstLetsItsEventsGo) {
  std::vector<std::string> log;
  Owner o(log, "o");
  {
    Scheduler s;
    s.arm(o.event, 5);
  }
  EXPECT_FALSE(o.event.armed());
  Scheduler other;
  other.arm(o.event, 1);
  run_to(other, 1);
  EXPECT_EQ(log, std::vector<std::string>{"o"});
}

TEST(Scheduler, ArmingInAnotherSchedulerLeavesTheFirst) {
  std::vector<std::string> log;
  Owner o(log, "o");
  Scheduler first, second;
  first.arm(o.event, 5);
  second.arm(o.event, 6);
  EXPECT_EQ(first.next(), kNever);
  run_to(first, 10);
  EXPECT_TRUE(log.empty());
  run_to(second, 10);
  EXPECT_EQ(log, std::vector<std::string>{"o"});
}

}  // namespace
}  // namespace plovika
