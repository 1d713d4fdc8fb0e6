// The real gus player against the model, end to end: the player runs in an emulated
// PC with the gus card, driven through its own operations, its card traffic is decoded from the
// port bus, and every clock interrupt is laid beside the model's - the song state, every field of
// every channel record and every card operation - on random 4-, 6- and 8-channel modules and on
// the real ones installed. PLOVIKA_LONG_COMPARISON=n runs n seeds per channel count for five
// minutes of music each, and the real modules for ten.
//
// Where the two parted, or might have, this is why and what became of it:
//
// | Case                                   | Player                         | Model              |
// |----------------------------------------|--------------------------------|--------------------|
// | new sample without a note              | end and loop start, then the   | position first;    |
// |                                        | position: a running voice set  | accepted by name   |
// |                                        | past its old end stops there   | (kExplained)       |
// | 1xx or E1y by 0 below the row's        | lifted to the shortest period  | left it; fixed to  |
// | shortest period (another sample's, or  | (period - 0, not below it)     | slide up by 0 too  |
// | the 0 of a cut)                        |                                |                    |
// | 9xx or a sample change without a note  | end - 1 wrapped to 65,535: an  | offset 0; the      |
// | on a sample of end 0 (none, or empty)  | offset past the sample; fixed  | player now too     |
// | sample over 65,534 bytes               | first 65,534 bytes kept        | wrapped; now kept  |
// | Dxy naming a row past 63               | row 0                          | row 0              |
// | position reached, for a change without | 8Ah/8Bh read, low 16 bits less | the same           |
// | a note                                 | the old sample's start         |                    |
// | ramp-down phase                        | selects every channel's voice  | the same           |
// | a load that fails (an XM file here)    | plays nothing                  | plays nothing      |
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "fixtures/module_writer.h"
#include "platform/machine.h"
#include "sound/gus/gus_load.h"
#include "sound/gus/gus_player.h"
#include "tests/gus_model/compare.h"
#include "tests/gus_model/model_rig.h"
#include "tests/gus_model/port_decoder.h"
#include "tests/gus_model/random_module.h"
#include "tests/support/installed_modules.h"

namespace plovika::gus_model {
namespace {

constexpr uint16_t kGusPort = 0x240;
constexpr uint8_t kGusDma = 5;
constexpr uint8_t kClockVector = 0x70;
constexpr uint16_t kMasterMask = 0x21;
constexpr uint8_t kCascade = 0x04;

// The real player on a machine with the emulated card, driven through its own operations
// (GusInit, GusLoad, GusSetVolume, GusStart) and stopped after each clock interrupt: the
// handler that the start installs on vector 70h is wrapped, so every return from it is one
// step. Its song state and channel records are read straight from the player.
class CardPlayerUnderTest : public PlayerUnderTest {
 public:
  explicit CardPlayerUnderTest(MachineConfig config) : config_(std::move(config)) {}
  ~CardPlayerUnderTest() override {
    if (!player_) return;
    player_->GusStop();  // gives back only what a start took
    player_->GusRelease();
  }

  Observation start(std::span<const uint8_t> module) override {
    file_ = std::make_unique<test::TempModule>(std::vector<uint8_t>(module.begin(), module.end()));
    config_.directory = file_->dir();
    m_ = std::make_unique<Machine>(config_);
    player_ = std::make_unique<GusPlayer>(*m_);
    m_->bus().watch([this](const PortAccess& a) { decoder_.feed(a); });
    player_->GusInit(kGusPort, config_.gus_dma);
    GusLoad(player_->card(), player_->seq().song, file_->name(), file_->offset());
    player_->GusSetVolume(255);
    decoder_.take();  // the load's reset and upload are not the start's
    // The clock's flag is up from power-on, so its first interrupt would come inside the start,
    // before the handler can be wrapped: the master controller's cascade line holds it back
    // until the first step.
    master_mask_ = m_->in8(kMasterMask);
    m_->out8(kMasterMask, master_mask_ | kCascade);
    started_ = player_->GusStart();
    if (!started_) return observe();
    handler_ = m_->vector(kClockVector);
    m_->set_vector(kClockVector, {&CardPlayerUnderTest::wrapped, this});
    return observe();
  }

  Observation interrupt() override {
    // A player whose load failed installs no handler and plays nothing, as the model does.
    if (!started_) return observe();
    if (!held_back_released_) {
      m_->out8(kMasterMask, master_mask_);
      held_back_released_ = true;
    }
    for (int i = 0; i < 100 && seen_.empty(); ++i) m_->advance(20 * kMicrosecond);
    EXPECT_FALSE(seen_.empty()) << "no clock interrupt in 2 ms";
    if (seen_.empty()) return {};
    Observation next = std::move(seen_.front());
    seen_.pop_front();
    return next;
  }

 private:
  // Two interrupts can come in one step (the one held back and the next, or one that enters
  // the handler again after its early sti): each is kept, in the order its handler finished.
  static void wrapped(void* ctx) {
    auto* self = static_cast<CardPlayerUnderTest*>(ctx);
    self->handler_.fn(self->handler_.ctx);
    self->seen_.push_back(self->observe());
  }

  Observation observe() {
    Observation o;
    o.song = player_->seq().state;
    std::copy(std::begin(player_->seq().channel), std::end(player_->seq().channel),
              o.channels.begin());
    o.ops = decoder_.take();
    return o;
  }

  MachineConfig config_;
  std::unique_ptr<test::TempModule> file_;
  std::unique_ptr<Machine> m_;
  std::unique_ptr<GusPlayer> player_;
  GusPortDecoder decoder_{kGusPort};
  IsrVector handler_;
  std::deque<Observation> seen_;
  uint8_t master_mask_ = 0;
  bool held_back_released_ = false;
  bool started_ = false;
};

// A machine whose card at 240h, DMA 5 (or none), is the emulated gus card.
MachineConfig gus_machine(uint8_t dma = kGusDma) {
  MachineConfig c;
  c.gus = true;
  c.gus_port = kGusPort;
  c.gus_dma = dma;
  return c;
}

TEST(PlayerComparison, TheDecoderFollowsTheEmulatedCardsTraffic) {
  Machine m(gus_machine());
  GusPortDecoder decoder(kGusPort);
  m.bus().watch([&](const PortAccess& a) { decoder.feed(a); });
  m.out8(kGusPort + 0x102, 3);
  m.out8(kGusPort + 0x103, 0x0A);
  m.out16(kGusPort + 0x104, 0x0012);
  m.out8(kGusPort + 0x103, 0x0B);
  m.out16(kGusPort + 0x104, 0x3400);
  m.out8(kGusPort + 0x103, 0x0C);
  m.out8(kGusPort + 0x105, 12);
  // The voice is stopped, so its position reads back as written.
  m.out8(kGusPort + 0x103, 0x8A);
  uint16_t high = m.in16(kGusPort + 0x104);
  m.out8(kGusPort + 0x103, 0x8B);
  uint16_t low = m.in16(kGusPort + 0x104);
  EXPECT_EQ(high, 0x0012);
  EXPECT_EQ(low, 0x3400);
  EXPECT_EQ(decoder.take(), (VoiceOps{{3, kSelect, 3},
                                      {3, 0x0A, 0x0012},
                                      {3, 0x0B, 0x3400},
                                      {3, 0x0C, 12},
                                      {3, 0x8A, 0x0012},
                                      {3, 0x8B, 0x3400}}));
}

// Every difference between the player and the model that is understood. Any other fails.
constexpr Accepted kExplained = {.bounds_before_position = true};

struct Run {
  std::string name;
  std::vector<uint8_t> bytes;
  uint8_t dma;  // 0: the samples go by programmed I/O, which places them differently
  bool real = false;
};

// The installed real modules, then `seeds` random modules of each channel count, every other
// one uploaded by programmed I/O.
std::vector<Run> modules(int seeds) {
  std::vector<Run> runs;
  for (const auto& path : test::installed_modules()) {
    runs.push_back({path.filename().string(), file_bytes(path), kGusDma, true});
  }
  for (int channels : {4, 6, 8}) {
    for (int seed = 0; seed < seeds; ++seed) {
      runs.push_back({std::to_string(channels) + " channels, seed " + std::to_string(seed),
                      random_module(channels, static_cast<uint32_t>(seed)),
                      static_cast<uint8_t>(seed % 2 == 0 ? kGusDma : 0)});
    }
  }
  return runs;
}

void expect_the_same(const std::vector<Run>& runs, int real_interrupts, int random_interrupts) {
  for (const Run& run : runs) {
    CardPlayerUnderTest player(gus_machine(run.dma));
    auto diff = first_difference(player, run.bytes, run.dma != 0,
                                 run.real ? real_interrupts : random_interrupts, kExplained);
    EXPECT_FALSE(diff) << run.name << ", " << diff->what;
  }
}

// A minute of each real module and 20 seconds of ten random ones per channel count (the
// differences found so far all showed within 11 seconds): a few seconds.
TEST(PlayerComparison, ThePlayerMatchesTheModelInterruptByInterrupt) {
  expect_the_same(modules(10), 60 * 1024, 20 * 1024);
}

TEST(PlayerComparison, LongerRuns) {
  const char* seeds = std::getenv("PLOVIKA_LONG_COMPARISON");
  if (seeds == nullptr) GTEST_SKIP() << "set PLOVIKA_LONG_COMPARISON to a number of seeds";
  expect_the_same(modules(std::atoi(seeds)), 10 * 60 * 1024, 5 * 60 * 1024);
}

}  // namespace
}  // namespace plovika::gus_model
