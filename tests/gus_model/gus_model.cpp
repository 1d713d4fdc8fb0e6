// The model's clock handler and its two voice phases: what the player tells each card voice
// after a tick, and in which order.
#include "tests/gus_model/gus_model.h"

#include <algorithm>

#include "sound/gus/gus_card.h"

namespace plovika::gus_model {
namespace {

// Turns a stream of clock interrupts into a recorded list of card register operations. An
// accumulator decides which interrupts are ticks. A tick advances the sequencer and writes
// nothing; the fourth and fifth interrupts after it carry the results to the voices, first fading
// those whose position will move, then updating every channel of the song. The channel records are
// the hand-over between the sequencer and the phases. Loading comes first, then the start, then
// the interrupts.
constexpr uint8_t kRampUp = 0x00;
constexpr uint8_t kRampDown = 0x40;
constexpr uint8_t kRampStop = 3;
constexpr uint16_t kPhaseRampDown = 4;
constexpr uint16_t kPhaseUpdate = 5;

}  // namespace

const char* phase_name(Phase p) {
  switch (p) {
    case Phase::kTick:
      return "tick";
    case Phase::kRampDown:
      return "ramp-down";
    case Phase::kUpdate:
      return "update";
    default:
      return "count";
  }
}

bool GusModel::load(std::span<const uint8_t> bytes, bool dma) {
  std::optional<ModelSong> song = load_model_song(bytes, dma);
  loaded_ = song.has_value();
  // The sequencer holds a reference to song_, so the new song is assigned in place. Its row and
  // position are reset only by GusStart.
  song_ = loaded_ ? *song : ModelSong{};
  return loaded_;
}

void GusModel::GusStart() {
  ops_.clear();
  // After a failed load there is no song to play: the start plays nothing.
  playing_ = loaded_;
  if (!playing_) return;
  seq_.start();
  for (int voice = 0; voice < kGusActiveVoices; ++voice) {
    select(voice);
    write(gus_reg::kPan, kPanTable[voice]);
  }
  // seq_.start() leaves the tick step alone, so a tempo set during an earlier play is undone here.
  seq_.tick_step = 50 * kTicksPerSecondStep;
  accumulator_ = 0;
  // Counting on from 20 misses 4 and 5, so neither phase runs before the first tick.
  phase_counter_ = 20;
}

Phase GusModel::clock_interrupt() {
  ops_.clear();
  if (!playing_) return Phase::kNone;
  ++phase_counter_;
  uint32_t before = accumulator_;
  // The 32-bit sum wraps once per tick: at 50 ticks a second that is every 1024 / 50 = 20.48
  // interrupts, and the remainder carries over. Effect F's largest step, 102, still leaves ten
  // interrupts, enough for both phases.
  accumulator_ += seq_.tick_step;
  if (accumulator_ < before) {
    phase_counter_ = 0;
    seq_.tick();
    return Phase::kTick;
  }
  if (phase_counter_ == kPhaseRampDown) {
    ramp_down_phase();
    return Phase::kRampDown;
  }
  if (phase_counter_ == kPhaseUpdate) {
    update_phase();
    return Phase::kUpdate;
  }
  return Phase::kNone;
}

void GusModel::ramp_down_phase() {
  if (seq_.state.song_end) {
    seq_.state.next_order = 0;
    for (GusChannel& ch : seq_.channels) {
      ch.volume = ch.tick_start_volume = ch.period = ch.frequency = 0;
    }
  }
  for (int k = 0; k < song_.channel_count; ++k) {
    select(k);
    GusChannel& ch = seq_.channels[k];
    bool new_sample = ch.trigger == kGusTriggerSample && ch.sample != ch.previous_sample;
    bool jump = ch.trigger == kGusTriggerNone && ch.sample_offset != 0;
    if (ch.trigger == kGusTriggerNote || new_sample || jump) {
      uint16_t from = card_volume(ch.tick_start_volume);
      // The update phase ramps up from this value, so it must match the silence the voice is now
      // fading to.
      ch.tick_start_volume = 0;
      ramp(from, GusVolumeTable[0]);
    }
  }
}

void GusModel::update_phase() {
  // New notes are left stopped by this pass, so that their voices can be started in the next one.
  for (int k = 0; k < song_.channel_count; ++k) update_voice(k);
  // Every new note of the tick starts here, together.
  for (int k = 0; k < song_.channel_count; ++k) {
    select(k);
    if (seq_.channels[k].trigger == kGusTriggerNote)
      write(gus_reg::kVoiceControl, seq_.channels[k].voice_mode);
  }
  for (int k = 0; k < song_.channel_count; ++k) {
    seq_.channels[k].trigger = kGusTriggerNone;
    seq_.channels[k].sample_offset = 0;
  }
  // Far enough that neither phase comes again before the next tick.
  phase_counter_ = static_cast<uint16_t>(1 << song_.channel_count);
}

void GusModel::update_voice(int k) {
  select(k);
  GusChannel& ch = seq_.channels[k];
  uint8_t wanted = ch.pan & 15;
  // The high nibble holds the pan last written, the low one the pan wanted: 0x7C writes 12 and
  // becomes 0xCC.
  if (ch.pan >> 4 != wanted) {
    ch.pan = static_cast<uint8_t>(wanted << 4 | wanted);
    write(gus_reg::kPan, wanted);
  }
  if (ch.trigger == kGusTriggerNote) {
    restart_voice(k);
  } else if (ch.trigger == kGusTriggerSample) {
    if (ch.sample != ch.previous_sample) change_sample(k);
  } else if (ch.sample_offset != 0) {
    write_address(gus_reg::kCurrentHigh, ch.card_address + ch.sample_offset);
  }
  update_volume(k);
  write(gus_reg::kFrequency, ch.frequency);
}

void GusModel::restart_voice(int k) {
  const GusChannel& ch = seq_.channels[k];
  write(gus_reg::kVoiceControl, kGusVoiceStop);
  write_address(gus_reg::kCurrentHigh, ch.card_address + ch.sample_offset);
  if (ch.sample == ch.previous_sample) return;
  write_address(gus_reg::kEndHigh, ch.card_address + ch.end);
  write_address(gus_reg::kLoopStartHigh, ch.card_address + ch.loop_start);
  write(gus_reg::kVoiceControl, kGusVoiceStop);
}

// The new sample goes on from where the old one had got to, without a restart.
void GusModel::change_sample(int k) {
  GusChannel& ch = seq_.channels[k];
  uint16_t reached = reached_offset(k);
  // An explicit sample offset outweighs the measured position.
  if (ch.sample_offset == 0) ch.sample_offset = reached;
  write_address(gus_reg::kCurrentHigh, ch.card_address + ch.sample_offset);
  write_address(gus_reg::kEndHigh, ch.card_address + ch.end);
  write_address(gus_reg::kLoopStartHigh, ch.card_address + ch.loop_start);
  write(gus_reg::kVoiceControl, ch.voice_mode);
}

// How far the voice has got into the previous sample, kept inside the new one.
uint16_t GusModel::reached_offset(int k) {
  const GusChannel& ch = seq_.channels[k];
  // A channel that never had a sample has no position to measure: the new one starts at 0.
  if (ch.previous_sample == 0) return 0;
  uint16_t high = read(gus_reg::kCurrentHigh | gus_reg::kReadBit);
  uint16_t low = read(gus_reg::kCurrentLow | gus_reg::kReadBit);
  auto position = static_cast<uint16_t>(high << 7 | (low >> 9 & 0x7F));
  auto start = static_cast<uint16_t>(song_.samples[ch.previous_sample - 1].card_address);
  // Both operands are the low 16 bits of an address, and the subtraction wraps with them: start
  // 65024 and position 65636, held as 100, still give 612.
  auto reached = static_cast<uint16_t>(position - start);
  if (reached < ch.end) return reached;
  return ch.end == 0 ? 0 : static_cast<uint16_t>(ch.end - 1);
}

void GusModel::update_volume(int k) {
  const GusChannel& ch = seq_.channels[k];
  uint16_t from = card_volume(ch.tick_start_volume);
  uint16_t to = card_volume(ch.volume);
  // Ramp bounds carry only the high byte, so volumes that share it leave nothing to ramp.
  if (from >> 8 == to >> 8) {
    set_volume(to);
  } else {
    ramp(from, to);
  }
}

uint16_t GusModel::card_volume(uint16_t volume) const {
  // Even at music volume 255, volume 64 gives index 64 * 255 / 256 = 63.
  return GusVolumeTable.at(volume * music_volume_ / 256);
}

void GusModel::select(int voice) {
  voice_ = voice;
  ops_.push_back({static_cast<uint8_t>(voice), kSelect, static_cast<uint16_t>(voice)});
}

void GusModel::write(uint16_t reg, uint16_t value) {
  ops_.push_back({static_cast<uint8_t>(voice_), reg, value});
}

void GusModel::write_address(uint16_t high_reg, uint32_t address) {
  // Address 1124 is split into 8 and 100 << 9; reached_offset joins the halves again.
  write(high_reg, static_cast<uint16_t>(address >> 7));
  write(static_cast<uint16_t>(high_reg + 1), static_cast<uint16_t>(address << 9));
}

void GusModel::ramp(uint16_t from, uint16_t to) {
  write(gus_reg::kRampControl, kRampStop);
  // The lower bound goes in the start register for either direction; the control value written
  // last sets the direction.
  write(gus_reg::kRampStart, std::min(from, to) >> 8);
  write(gus_reg::kRampEnd, std::max(from, to) >> 8);
  write(gus_reg::kRampControl, from < to ? kRampUp : kRampDown);
}

void GusModel::set_volume(uint16_t value) {
  write(gus_reg::kRampControl, kRampStop);
  write(gus_reg::kVolume, value);
}

uint16_t GusModel::read(uint8_t reg) {
  uint16_t value = reader_ ? reader_(static_cast<uint8_t>(voice_), reg) : 0;
  ops_.push_back({static_cast<uint8_t>(voice_), reg, value});
  return value;
}

}  // namespace plovika::gus_model
