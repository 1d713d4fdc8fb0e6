// The scheduler: the order events fire in, and events whose owner goes away while they are armed.
#include <gtest/gtest.h>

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
