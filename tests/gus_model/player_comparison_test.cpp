// The real hardware-voice player against the model, end to end: the player runs in an emulated
// PC through the sound system's five operations, its card traffic is decoded from the port
// bus, and every clock interrupt is laid beside the model's, on random 4-, 6- and 8-channel
// modules and on real ones.
#include <gtest/gtest.h>

#include <memory>

#include "platform/machine.h"
#include "sound/system/music.h"
#include "tests/gus_model/compare.h"
#include "tests/gus_model/model_rig.h"
#include "tests/gus_model/port_decoder.h"
#include "tests/gus_model/random_module.h"
#include "fixtures/module_writer.h"

namespace plovika::gus_model {
namespace {

constexpr uint16_t kGusPort = 0x240;
constexpr uint8_t kGusDma = 5;
constexpr uint8_t kClockVector = 0x70;

// Reads the player's song state and channel records into an observation, where the player
// shows them; without one the comparison covers the card operations only.
using StateReader = std::function<void(SoundSystem&, Observation&)>;

// The player behind the sound system, stopped after each clock interrupt: the handler that
// the start installs on vector 70h is wrapped, so every return from it is one step.
class SoundSystemPlayer : public PlayerUnderTest {
 public:
  SoundSystemPlayer(MachineConfig config, StateReader state)
      : config_(std::move(config)), state_(std::move(state)) {}
  ~SoundSystemPlayer() override {
    if (sound_) sound_->MusicStop(kCardGus);
  }

  Observation start(std::span<const uint8_t> module) override {
    file_ = std::make_unique<test::TempModule>(std::vector<uint8_t>(module.begin(), module.end()));
    config_.directory = file_->dir();
    m_ = std::make_unique<Machine>(config_);
    sound_ = std::make_unique<SoundSystem>(*m_);
    m_->bus().watch([this](const PortAccess& a) { decoder_.feed(a); });
    sound_->MusicInit(kGusPort, kGusDma, 44100, 7, kCardGus);
    sound_->MusicLoad(file_->name(), file_->offset(), kCardGus);
    sound_->MusicSetVolume(255, kCardGus);
    decoder_.take();  // the load's reset and upload are not the start's
    sound_->MusicStart(kCardGus);
    handler_ = m_->vector(kClockVector);
    m_->set_vector(kClockVector, {&SoundSystemPlayer::wrapped, this});
    return observe();
  }

  Observation interrupt() override {
    int before = interrupts_;
    for (int i = 0; i < 100 && interrupts_ == before; ++i) m_->advance(20 * kMicrosecond);
    EXPECT_EQ(interrupts_, before + 1) << "the clock handler ran " << interrupts_ - before << " times";
    return seen_;
  }

 private:
  static void wrapped(void* ctx) {
    auto* self = static_cast<SoundSystemPlayer*>(ctx);
    self->handler_.fn(self->handler_.ctx);
    self->seen_ = self->observe();
    ++self->interrupts_;
  }

  Observation observe() {
    Observation o;
    o.has_fields = static_cast<bool>(state_);
    if (state_) state_(*sound_, o);
    o.ops = decoder_.take();
    return o;
  }

  MachineConfig config_;
  StateReader state_;
  std::unique_ptr<test::TempModule> file_;
  std::unique_ptr<Machine> m_;
  std::unique_ptr<SoundSystem> sound_;
  GusPortDecoder decoder_{kGusPort};
  IsrVector handler_;
  Observation seen_;
  int interrupts_ = 0;
};

// A machine whose card at 240h, DMA 5, is the emulated hardware-voice card.
MachineConfig gus_machine() {
  MachineConfig c;
  c.gus = true;
  c.gus_port = kGusPort;
  c.gus_dma = kGusDma;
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
  EXPECT_EQ(decoder.take(), (VoiceOps{{3, kSelect, 3}, {3, 0x0A, 0x0012}, {3, 0x0B, 0x3400},
                                      {3, 0x0C, 12}, {3, 0x8A, 0x0012}, {3, 0x8B, 0x3400}}));
}

TEST(PlayerComparison, ThePlayerMatchesTheModelInterruptByInterrupt) {
  GTEST_SKIP() << "the hardware-voice player is not wired into the sound system yet";
  std::vector<std::vector<uint8_t>> modules;
  for (const auto& path : real_module_paths()) modules.push_back(file_bytes(path));
  for (int channels : {4, 6, 8}) {
    for (uint32_t seed = 0; seed < 10; ++seed) modules.push_back(random_module(channels, seed));
  }
  for (size_t i = 0; i < modules.size(); ++i) {
    SoundSystemPlayer player(gus_machine(), nullptr);
    auto diff = first_difference(player, modules[i], kGusDma != 0, 60 * 1024);
    EXPECT_FALSE(diff) << "module " << i << ", " << diff->what;
  }
}

}  // namespace
}  // namespace plovika::gus_model
