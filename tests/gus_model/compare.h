// Runs a module through the model beside a player under test, clock interrupt by clock
// interrupt, and reports the first place where they part: a song-state field, a channel
// field, or a card voice operation.
//
//   ModelPlayer other;                              // or a real player behind PlayerUnderTest
//   auto diff = first_difference(other, random_module(8, 7), /*dma=*/true, 60 * 1024);
//   EXPECT_FALSE(diff) << diff->what;
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "sound/gus/gus_song.h"
#include "tests/gus_model/gus_model.h"
#include "tests/gus_model/voice_op.h"

namespace plovika::gus_model {

// What one interrupt (or the start) left behind in a player.
struct Observation {
  bool has_fields = true;  // false: the player shows only its card operations
  GusSongState song;
  std::array<GusChannel, kGusMaxChannels> channels{};
  VoiceOps ops;
};

// A player run one clock interrupt at a time.
class PlayerUnderTest {
 public:
  virtual ~PlayerUnderTest() = default;
  // Loads the module's bytes, sets the interface volume 255 and starts; gives what the start
  // did to the card.
  virtual Observation start(std::span<const uint8_t> module) = 0;
  virtual Observation interrupt() = 0;
};

struct Difference {
  int interrupt = 0;  // 0: the start
  std::string what;
};

// Differences between a player and the model that are understood and accepted, each one
// narrow: the comparison forgives exactly that case and nothing near it.
struct Accepted {
  // A new sample without a note: the player writes the new end and loop start before the new
  // position, the model after it. The player's order is the fix of a fault: the voice is
  // running, and a position beyond the old sample's end would stop it there, or send it round
  // the old loop, before the bounds arrive.
  bool bounds_before_position = false;
};

// The first difference within `interrupts` clock interrupts, if any. The model is given the
// values the player's register reads returned, since it has no card of its own.
std::optional<Difference> first_difference(PlayerUnderTest& player, std::span<const uint8_t> module,
                                           bool dma, int interrupts, Accepted accepted = {});

// The player's operations with every accepted difference put into the model's form: for
// `bounds_before_position`, each run on one voice of end, loop start and position writes
// (04h, 05h, 02h, 03h, 0Ah, 0Bh) that goes on with its voice control write becomes position,
// end, loop start.
VoiceOps in_models_form(VoiceOps ops, Accepted accepted);

// The differing fields of two channel records or song states, "name: a vs b", or empty.
std::string channel_difference(const GusChannel& player, const GusChannel& model);
std::string song_difference(const GusSongState& player, const GusSongState& model);

// A second model behind the player interface: the driver's own check, and a stand-in that a
// test can perturb through `tamper` to see a difference reported.
class ModelPlayer : public PlayerUnderTest {
 public:
  explicit ModelPlayer(bool dma = true) : dma_(dma) {}
  Observation start(std::span<const uint8_t> module) override;
  Observation interrupt() override;

  std::function<void(int interrupt, Observation&)> tamper;

 private:
  Observation observe();

  GusModel model_;
  bool dma_;
  int interrupts_ = 0;
};

}  // namespace plovika::gus_model
