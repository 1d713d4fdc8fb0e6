// The gus player's sequencer, for the model: the song position, the row step with
// its change of position, the effect step, and every row and tick action. It touches no card;
// each tick leaves in the channel records what the clock's voice phases hand to the card.
#pragma once

#include <array>
#include <cstdint>

#include "sound/gus/gus_song.h"
#include "tests/gus_model/model_song.h"
#include "tests/gus_model/model_tables.h"

namespace plovika::gus_model {

inline constexpr uint32_t kTicksPerSecondStep = 1u << 22;  // tick step per tick per second

class ModelSequencer {
 public:
  explicit ModelSequencer(const ModelSong& song) : song_(song) {}

  // The song state and channel start of the player's start, and its frequency table.
  void start();
  void tick();

  GusSongState state;
  std::array<GusChannel, kGusMaxChannels> channels{};
  uint32_t tick_step = 50 * kTicksPerSecondStep;
  FrequencyTable frequency{};
  // Where the last row step read, for following the song: its order position and row, and
  // how many row steps there have been.
  int position_read = -1;
  int row_read = -1;
  int64_t rows_read = 0;

 private:
  void row_step();
  void repeat_row();
  void end_of_row();
  void change_position();
  void read_cell(GusChannel& ch);
  void set_sample(GusChannel& ch, int number);
  void set_note(GusChannel& ch, uint16_t period, uint8_t effect, uint8_t parameter);
  void row_action(GusChannel& ch);
  void extended_row_action(GusChannel& ch);
  void pattern_loop(GusChannel& ch, int times);
  void tick_action(GusChannel& ch);
  void extended_tick_action(GusChannel& ch);
  void tone_portamento(GusChannel& ch, int speed);
  void vibrato(GusChannel& ch, int speed, int depth);
  // period <- period - by (up) or + by (down) within the sample's finetune row, and its
  // frequency.
  void slide_up(GusChannel& ch, int by);
  void slide_down(GusChannel& ch, int by);
  void set_period(GusChannel& ch, int period);
  uint16_t frequency_of(int period) const { return frequency.at(period); }

  const ModelSong& song_;
};

}  // namespace plovika::gus_model
