// A second, independent model of the gus player, for tests: it loads a module's
// bytes as the player does, then steps clock interrupt by clock interrupt (1024 per second)
// as the player's clock handler does - tick accumulator and phase counter, the sequencer's
// tick, the ramp-down and update phases - and lists the card voice operations each interrupt
// makes, in the player's order, so that they can be laid beside what the real player writes.
//
//   GusModel model;
//   model.load(bytes, /*dma=*/true);
//   model.GusStart();
//   while (...) { Phase ph = model.clock_interrupt(); use(model.ops(), model.channel(0)); }
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "sound/gus/gus_song.h"
#include "tests/gus_model/model_sequencer.h"
#include "tests/gus_model/model_song.h"
#include "tests/gus_model/voice_op.h"

namespace plovika::gus_model {

// What one clock interrupt did besides counting.
enum class Phase { kNone, kTick, kRampDown, kUpdate };
const char* phase_name(Phase p);

// Answers the player's read of a voice register (8Ah or 8Bh): what the card's voice reached.
using VoiceReader = std::function<uint16_t(uint8_t voice, uint8_t reg)>;

class GusModel {
 public:
  GusModel() = default;
  GusModel(const GusModel&) = delete;
  GusModel& operator=(const GusModel&) = delete;

  // Loads as the player does; false when its load fails, after which nothing plays.
  bool load(std::span<const uint8_t> bytes, bool dma);
  void GusSetVolume(uint8_t v) { music_volume_ = static_cast<uint8_t>(v * (v + 1) / 256); }
  void set_reader(VoiceReader reader) { reader_ = std::move(reader); }

  // The player's start; ops() then holds the pans it writes to the 14 voices.
  void GusStart();
  Phase clock_interrupt();

  // The voice operations of the last call, in the order the player makes them.
  const VoiceOps& ops() const { return ops_; }
  const GusSongState& song_state() const { return seq_.state; }
  const GusChannel& channel(int k) const { return seq_.channels.at(k); }
  int channel_count() const { return loaded_ ? song_.channel_count : 0; }
  const ModelSong& song() const { return song_; }
  const FrequencyTable& frequency_table() const { return seq_.frequency; }
  // The order position and row that the last row step read (-1 before the first).
  int position_read() const { return seq_.position_read; }
  int row_read() const { return seq_.row_read; }
  int64_t rows_read() const { return seq_.rows_read; }
  uint32_t tick_step() const { return seq_.tick_step; }
  uint32_t tick_accumulator() const { return accumulator_; }
  uint16_t phase_counter() const { return phase_counter_; }
  bool playing() const { return playing_; }

 private:
  void ramp_down_phase();
  void update_phase();
  void update_voice(int k);
  void restart_voice(int k);
  void change_sample(int k);
  void update_volume(int k);
  uint16_t card_volume(uint16_t volume) const;
  uint16_t reached_offset(int k);

  // Voice operations, recorded as the player makes them.
  void select(int voice);
  void write(uint16_t reg, uint16_t value);
  void write_address(uint16_t high_reg, uint32_t address);
  void ramp(uint16_t from, uint16_t to);
  void set_volume(uint16_t value);
  uint16_t read(uint8_t reg);

  ModelSong song_;
  bool loaded_ = false;
  ModelSequencer seq_{song_};
  VoiceReader reader_;
  VoiceOps ops_;
  int voice_ = 0;
  bool playing_ = false;
  uint8_t music_volume_ = 255;
  uint32_t accumulator_ = 0;
  uint16_t phase_counter_ = 20;
};

}  // namespace plovika::gus_model
