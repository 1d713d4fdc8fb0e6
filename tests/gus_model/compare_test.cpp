// The comparison driver, run against a second model: it finds no difference where there is
// none, over every channel count, and names the first one where a player parts from the model.
#include <gtest/gtest.h>

#include "tests/gus_model/compare.h"
#include "tests/gus_model/random_module.h"

namespace plovika::gus_model {
namespace {

// The clock runs at 1024 interrupts a second with 50 ticks in each, so this covers 500 ticks.
constexpr int kTenSeconds = 10 * 1024;

// Even seeds use DMA and odd ones do not. Both sides must be given the same setting for their
// operations to be comparable.
TEST(Compare, TwoModelsAgreeOnRandomModules) {
  for (int channels : {4, 6, 8}) {
    for (uint32_t seed = 0; seed < 4; ++seed) {
      ModelPlayer other(seed % 2 == 0);
      auto diff = first_difference(other, random_module(channels, seed), seed % 2 == 0,
                                   kTenSeconds);
      // The streamed text is evaluated only if the expectation fails, so diff is not dereferenced
      // while it is empty.
      EXPECT_FALSE(diff) << channels << " " << seed << ": " << diff->what;
    }
  }
}

TEST(Compare, TheFirstDifferenceIsNamed) {
  struct Case {
    const char* name;
    int at;
    std::function<void(Observation&)> change;
    const char* expected;
  };
  // The interrupts are chosen for their phase. The first tick falls on 21, so 26 is its update and
  // has an operation 3 to alter. Interrupt 30 lies between that update and the tick on 41, where
  // the model does nothing and one extra operation gives 1 against 0. At the start, operation 1 is
  // voice 0's pan write, after its select.
  std::vector<Case> cases = {
      {"start", 0, [](Observation& o) { o.ops[1].value = 9; },
       "at the start: op 1: player v0 0Ch=0009h"},
      {"field", 500, [](Observation& o) { o.channels[2].frequency += 1; },
       "channel 2: frequency: player"},
      {"song", 700, [](Observation& o) { o.song.row += 1; }, "song state: row: player"},
      {"op", 26, [](Observation& o) { o.ops[3].value ^= 1; }, "interrupt 26 (update): op 3"},
      {"extra op", 30,
       [](Observation& o) {
         o.ops.push_back({1, 0x09, 0x5000});
       },
       "player made 1 ops, model 0"},
  };
  for (const Case& c : cases) {
    ModelPlayer tampered;
    tampered.tamper = [&](int n, Observation& o) {
      if (n == c.at) c.change(o);
    };
    auto diff = first_difference(tampered, random_module(4, 1), true, 1000);
    // Asserted because the lines below dereference the result.
    ASSERT_TRUE(diff) << c.name;
    EXPECT_EQ(diff->interrupt, c.at) << c.name;
    EXPECT_NE(diff->what.find(c.expected), std::string::npos) << c.name << ": " << diff->what;
  }
}

// The values let each write be followed to its new place. A list already in the model's order must
// pass through unchanged, and so must the player's order when nothing is accepted.
TEST(Compare, BoundsBeforePositionIsForgivenOnlyInASampleChange) {
  const VoiceOps bounds_first = {{2, 0x04, 4},  {2, 0x05, 5},  {2, 0x02, 2}, {2, 0x03, 3},
                                 {2, 0x0A, 10}, {2, 0x0B, 11}, {2, 0x00, 8}};
  const VoiceOps position_first = {{2, 0x0A, 10}, {2, 0x0B, 11}, {2, 0x04, 4}, {2, 0x05, 5},
                                   {2, 0x02, 2},  {2, 0x03, 3},  {2, 0x00, 8}};
  EXPECT_EQ(in_models_form(bounds_first, {.bounds_before_position = true}), position_first);
  EXPECT_EQ(in_models_form(bounds_first, {}), bounds_first);
  EXPECT_EQ(in_models_form(position_first, {.bounds_before_position = true}), position_first);
  // Without its voice control write, or spread over two voices, it is no sample change.
  VoiceOps cut(bounds_first.begin(), bounds_first.end() - 1);
  cut.push_back({2, 0x0D, 3});
  VoiceOps split = bounds_first;
  // Only the 0Ah write moves to voice 3, so the registers still match and the voice check alone
  // has to reject the run.
  split[4].voice = 3;
  for (const VoiceOps& other : {cut, split}) {
    EXPECT_EQ(in_models_form(other, {.bounds_before_position = true}), other);
  }
}

// The volume of 99 would be reported at the start if fields were compared, so finding no
// difference shows that they are ignored.
TEST(Compare, APlayerWithoutFieldsIsComparedOnItsOperations) {
  ModelPlayer blind;
  blind.tamper = [](int, Observation& o) {
    o.has_fields = false;
    o.channels[0].volume = 99;
  };
  EXPECT_FALSE(first_difference(blind, random_module(6, 2), true, 2000));
}

}  // namespace
}  // namespace plovika::gus_model
