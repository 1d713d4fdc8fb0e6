// Start, stop, release and volume of the gus player, and its clock interrupt.
#include "sound/gus/gus_player.h"

#include <algorithm>

#include "sound/gus/gus_load.h"

namespace plovika {

namespace {

// Turns the real-time clock's interrupts into sequencer ticks and voice phases, and sets up and
// tears down what they work on. A start prepares the tables, channels and pans and only then
// installs the handler; from there the handler drives everything through the shared accumulator
// and phase counter. A stop takes the handler out before it silences the voices, and a release,
// which belongs after a stop, empties the song.
constexpr uint8_t kMixOutputOn = kGusLineInOff;  // mix control: line out on, line in off
constexpr uint8_t kMixOutputOff = kGusLineInOff | kGusLineOutOff;  // and the output off as well
constexpr uint16_t kRampDownPhase = 4;
constexpr uint16_t kUpdatePhase = 5;

constexpr std::array<uint8_t, kGusActiveVoices> kPanTable = {3, 12, 12, 3, 3,  12, 12,
                                                             3, 3,  12, 5, 10, 7,  8};
constexpr int kPatternVoices = 8;

}  // namespace

// Voice 10 of a 4-channel song takes the table's own entry, 5; in a 16-channel song it repeats the
// first four, 10 % 4 = 2, and gets 12.
uint8_t gus_start_pan(int voice, int channels) {
  if (voice < kPatternVoices || (channels <= kPatternVoices && voice < kGusActiveVoices)) {
    return kPanTable[static_cast<size_t>(voice)];
  }
  return kPanTable[static_cast<size_t>(voice % 4)];
}

const std::array<uint16_t, 65> GusVolumeTable = {
    0x5000, 0x8FF0, 0x9FF0, 0xA800, 0xAFF0, 0xB400, 0xB800, 0xBC00,  //
    0xBFF0, 0xC200, 0xC400, 0xC600, 0xC800, 0xCA00, 0xCC00, 0xCE00,  //
    0xCFF0, 0xD100, 0xD200, 0xD300, 0xD400, 0xD500, 0xD600, 0xD700,  //
    0xD800, 0xD900, 0xDA00, 0xDB00, 0xDC00, 0xDD00, 0xDE00, 0xDF00,  //
    0xDFF0, 0xE080, 0xE100, 0xE180, 0xE200, 0xE280, 0xE300, 0xE380,  //
    0xE400, 0xE480, 0xE500, 0xE580, 0xE600, 0xE680, 0xE700, 0xE780,  //
    0xE800, 0xE880, 0xE900, 0xE980, 0xEA00, 0xEA80, 0xEB00, 0xEB80,  //
    0xEC00, 0xEC80, 0xED00, 0xED80, 0xEE00, 0xEE80, 0xEF00, 0xEF80,  //
    0xF800,
};

GusPlayer::GusPlayer(Machine& m)
    : m_(m), card_(m), seq_(m.memory()), saved_vector_{&clock_interrupt, this} {}

void GusPlayer::GusSetVolume(uint8_t v) {
  // The curve is roughly a square: 255 stays 255, 128 gives 64, and 15 or less gives 0.
  music_volume_ = static_cast<uint16_t>(v * (v + 1) / 256);
}

// --- the clock interrupt ---

void GusPlayer::ToggleClockInterrupt() {
  m_.cli();
  // Each call undoes the one before, so starts and stops have to alternate. Interrupts stay off
  // until settings and vector have both changed.
  std::swap(next_, current_);
  set_clock_periodic(m_, current_.rate_select, (current_.control & kClockPeriodicOn) != 0);
  mask_clock_irq(m_, (current_.control & kClockIrqMasked) != 0);
  IsrVector previous = m_.vector(kClockVector);
  m_.set_vector(kClockVector, saved_vector_);
  saved_vector_ = previous;
  installed_ = !installed_;
  end_of_interrupt_both(m_);
  m_.sti();
}

void GusPlayer::clock_interrupt(void* self) {
  auto& p = *static_cast<GusPlayer*>(self);
  Machine& m = p.m_;
  acknowledge_clock_interrupt(m);
  m.sti();
  ++p.phase_counter_;
  uint32_t before = p.tick_accumulator_;
  p.tick_accumulator_ += p.seq_.tick_step;
  // An unsigned sum smaller than before has wrapped. At 50 << 22 a step, 1024 interrupts make 50
  // carries, one every 20 or 21 interrupts; the remainder stays in the accumulator, so the tempo
  // does not drift.
  if (p.tick_accumulator_ < before) {  // the carry out of 32 bits
    p.phase_counter_ = 0;
    GusSequencerTick(p.seq_);
    return;
  }
  if (p.phase_counter_ == kRampDownPhase) p.ramp_down_phase();
  if (p.phase_counter_ == kUpdatePhase) p.update_phase();
}

// --- start and stop ---

bool GusPlayer::GusStart() {
  GusSequencer& s = seq_;
  // After a failed load the track store may be missing or half read: play nothing.
  if (!s.song.loaded || s.song.track_segment == 0) return false;
  m_.cli();
  // Must precede the first tick, which looks up its notes' frequencies here.
  s.frequency.build(card_.active_voices());
  GusSequencerStart(s);
  for (int k = 0; k < s.song.channel_count; ++k) {
    GusChannel& c = s.channel[k];
    c.frequency = 0;
    c.volume = 0;
    const uint8_t pan = gus_start_pan(k, s.song.channel_count);
    // Equal halves mean no pan change is pending; the loop below writes the position itself.
    c.pan = static_cast<uint8_t>(pan << 4 | pan);
  }
  for (int voice = 0; voice < card_.active_voices(); ++voice) {
    card_.select_voice(static_cast<uint8_t>(voice));
    card_.write8(gus_reg::kPan, gus_start_pan(voice, s.song.channel_count));
  }
  s.tick_step = kGusStartTickStep;
  tick_accumulator_ = 0;
  phase_counter_ = kGusStartPhase;
  m_.out8(card_.port(), kMixOutputOn);
  m_.sti();
  ToggleClockInterrupt();
  return true;
}

void GusPlayer::GusStop() {
  // Installs and removals alternate: a start that played nothing installed nothing.
  if (installed_) ToggleClockInterrupt();
  m_.out8(card_.port(), kMixOutputOff);
  for (int voice = card_.active_voices() - 1; voice >= 0; --voice) {
    card_.select_voice(static_cast<uint8_t>(voice));
    card_.set_voice_control(kGusVoiceStop);
    card_.write8(gus_reg::kRampControl, kGusRampStop);
  }
}

void GusPlayer::GusRelease() {
  card_.GusReset();
  GusSequencer& s = seq_;
  // The blocks go first, because the assignment below wipes the segments that identify them.
  gus_release_blocks(m_.dos(), s.song);
  s.song = GusSong{};
  s.state = GusSongState{0, 0, 0, 0, 0, false};
  s.frequency.clear();
  std::fill(std::begin(s.channel), std::end(s.channel), GusChannel{});
  s.tick_step = 0;
  tick_accumulator_ = 0;
  phase_counter_ = 0;
}

}  // namespace plovika
