// The model's sequencer: rows, positions and effects of the gus player.
#include "tests/gus_model/model_sequencer.h"

#include <algorithm>

#include "sound/gus/gus_card.h"

namespace plovika::gus_model {
namespace {

// Plays the song tick by tick: each tick either reads a new row into the channel records or runs
// one effect step on them. start() comes before tick(), because it resets the song state and
// builds the table that turns periods into frequencies. Within a row the cells are read in channel
// order and share the song state, so a later channel's jump or speed overrides an earlier one's.
// Notes and slides change period and frequency together, while arpeggio and vibrato change only
// the frequency and keep the period as their base.
constexpr int kLastNote = 47;
constexpr uint8_t kExtended = 14;
constexpr uint8_t kNoteCut = 12;    // ECy
constexpr uint8_t kNoteDelay = 13;  // EDy

int hi(uint8_t parameter) { return parameter >> 4; }
int lo(uint8_t parameter) { return parameter & 15; }

uint16_t lowest(const GusChannel& ch) { return row_period(ch.finetune_row, kLastNote); }
uint16_t highest(const GusChannel& ch) { return row_period(ch.finetune_row, 0); }

uint16_t add_volume(int volume, int delta) {
  return static_cast<uint16_t>(std::clamp(volume + delta, 0, 64));
}

// The last byte of a sample of `end` bytes; an empty sample has none, so its start stands in.
uint16_t last_byte(uint16_t end) { return end == 0 ? 0 : static_cast<uint16_t>(end - 1); }

}  // namespace

void ModelSequencer::start() {
  frequency = build_gus_frequency_table();
  state = GusSongState{};
  for (GusChannel& ch : channels) {
    ch.loop_start_row = 0;
    ch.loop_count = 0;
  }
  for (int k = 0; k < song_.channel_count; ++k) {
    GusChannel& ch = channels[k];
    ch.frequency = 0;
    ch.volume = 0;
    ch.pan = static_cast<uint8_t>(kPanTable[k] << 4 | kPanTable[k]);
  }
}

void ModelSequencer::tick() {
  if (--state.tick_countdown == 0) {
    if (state.delay_count == 0) {
      row_step();
    } else {
      repeat_row();
    }
    return;
  }
  for (int k = 0; k < song_.channel_count; ++k) {
    GusChannel& ch = channels[k];
    ch.tick_start_volume = ch.volume;
    ++ch.ticks_in_row;
    ch.arpeggio_index = static_cast<uint16_t>((ch.arpeggio_index + 1) % 3);
    if (ch.effect != 0 || ch.parameter != 0) tick_action(ch);
  }
}

void ModelSequencer::row_step() {
  state.tick_countdown = state.speed;
  if (state.row >= 64) change_position();
  position_read = state.order;
  row_read = state.row;
  ++rows_read;
  for (int k = 0; k < song_.channel_count; ++k) read_cell(channels[k]);
  end_of_row();
}

// A delayed row again, without reading its cells: on this first tick of the repetition every
// channel counts its ticks from 0 again; the extended effects do what they do at their row, the
// others what they do on a later tick. A break or jump of the row has already taken effect, so
// the repetition runs at its position.
void ModelSequencer::repeat_row() {
  state.tick_countdown = state.speed;
  if (state.row >= 64) change_position();
  for (int k = 0; k < song_.channel_count; ++k) {
    GusChannel& ch = channels[k];
    ch.tick_start_volume = ch.volume;
    ch.ticks_in_row = 0;
    ch.arpeggio_index = 0;
    if (ch.effect == 0 && ch.parameter == 0) continue;
    if (ch.effect == kExtended) {
      extended_row_action(ch);
    } else {
      tick_action(ch);
    }
  }
  end_of_row();
}

// After the row and after each repetition: on to the next row, or back to this one while the
// delay lasts; then a loop's jump, and last a break or jump, which outweighs the loop and waits
// for the next row step (starting its position at row 0 when a loop came with it).
void ModelSequencer::end_of_row() {
  state.row = static_cast<uint16_t>(state.row + 1);
  if (state.delay_request != 0) {
    state.delay_count = state.delay_request;
    state.delay_request = 0;
  }
  if (state.delay_count > 0) {
    --state.delay_count;
    if (state.delay_count > 0) state.row = static_cast<uint16_t>(state.row - 1);
  }
  if (state.loop_jump) {
    state.loop_jump = false;
    state.row = state.break_row;
    state.break_row = 0;
  }
  if (state.position_break) {
    state.position_break = false;
    state.row = 64;
    return;
  }
  // Whatever moved the row, the next row step reads the cells of that row.
  if (state.row >= 64) return;
  for (int k = 0; k < song_.channel_count; ++k) {
    channels[k].track_pointer = static_cast<uint16_t>(kGusTrackBytes * song_.order[k][state.order] +
                                                      4 * state.row);
  }
}

void ModelSequencer::change_position() {
  // The song's first position plays whatever the song's length; the ones after it count round
  // the 128 positions of the order table, and one past the song's end gives way to 0 (the
  // restart position after a load), which a song of length 0 does not have: it has ended.
  int p = state.next_order;
  if (!state.starting) {
    p %= 128;
    if (p >= song_.song_length) p = 0;
    if (p >= song_.song_length) {
      state.song_end = true;
      p = 0;
    }
  }
  state.starting = false;
  state.next_order = static_cast<uint16_t>(p + 1);
  state.order = static_cast<uint16_t>(p);
  state.row = state.break_row;
  for (int k = 0; k < song_.channel_count; ++k) {
    channels[k].track_pointer = static_cast<uint16_t>(kGusTrackBytes * song_.order[k][p] +
                                                      4 * state.row);
  }
  state.break_row = 0;
}

void ModelSequencer::read_cell(GusChannel& ch) {
  const uint8_t* b = &song_.tracks.at(ch.track_pointer /
                                      kGusTrackBytes)[ch.track_pointer % kGusTrackBytes];
  ch.tick_start_volume = ch.volume;
  int number = (b[0] & 0xF0) + (b[2] >> 4);
  // Numbers past the 31 samples name nothing, so they are passed over like an empty field.
  if (number != 0 && number <= kGusSamples) set_sample(ch, number);
  auto effect = static_cast<uint8_t>(b[2] & 15);
  set_note(ch, static_cast<uint16_t>((b[0] & 15) << 8 | b[1]), effect, b[3]);
  ch.arpeggio_index = 0;
  ch.effect = effect;
  ch.parameter = b[3];
  bool cut_or_delay = effect == kExtended && (hi(b[3]) == kNoteCut || hi(b[3]) == kNoteDelay);
  if (effect >= 7 && !cut_or_delay) ch.frequency = frequency_of(ch.period);
  row_action(ch);
  ch.track_pointer = static_cast<uint16_t>(ch.track_pointer + 4);
  ch.ticks_in_row = 0;
}

void ModelSequencer::set_sample(GusChannel& ch, int number) {
  const GusSample& s = song_.samples[number - 1];
  ch.previous_sample = ch.sample;
  ch.sample = static_cast<uint16_t>(number);
  ch.volume = s.volume;
  ch.trigger = kGusTriggerSample;
  ch.card_address = s.card_address;
  ch.finetune_row = static_cast<uint16_t>(48 * s.finetune);
  ch.voice_mode = kGusVoiceOnce;
  ch.end = s.length;
  ch.loop_start = s.loop_start;
  ch.loop_length = s.loop_length;
  if (ch.loop_length > 2) {
    ch.voice_mode = kGusVoiceLoop;
    if (ch.loop_start + ch.loop_length <= ch.end)
      ch.end = static_cast<uint16_t>(ch.loop_start + ch.loop_length);
  }
}

void ModelSequencer::set_note(GusChannel& ch, uint16_t period, uint8_t effect, uint8_t parameter) {
  if (period == 0) return;
  // The cell's period is matched in finetune row 0, and the same note is then taken from the
  // sample's own row. The target is stored even for a delayed note, which picks it up later.
  ch.portamento_target = row_period(ch.finetune_row, FindNearestNote(period));
  // Tone portamento glides from the current period, so only the target changes.
  if (effect == 3 || effect == 5) return;
  if (effect == kExtended && hi(parameter) == kNoteDelay) {
    ch.trigger = kGusTriggerNone;  // the note waits for its tick
    return;
  }
  ch.trigger = kGusTriggerNote;
  ch.vibrato_position = 0;
  set_period(ch, ch.portamento_target);
}

void ModelSequencer::row_action(GusChannel& ch) {
  int x = hi(ch.parameter);
  int y = lo(ch.parameter);
  switch (ch.effect) {
    case 0: {
      int i = FindNearestNote(ch.period);
      ch.arpeggio[0] = row_period(ch.finetune_row, i);
      ch.arpeggio[1] = row_period(ch.finetune_row, std::min(i + x, kLastNote));
      ch.arpeggio[2] = row_period(ch.finetune_row, std::min(i + y, kLastNote));
      break;
    }
    case 3:
      if (ch.parameter != 0) ch.portamento_speed = ch.parameter;
      ch.parameter = static_cast<uint8_t>(ch.portamento_speed);
      break;
    case 4:
      if (y == 0) y = ch.vibrato_depth;
      if (x == 0) x = ch.vibrato_speed >> 4;
      ch.vibrato_depth = static_cast<uint8_t>(y);
      ch.vibrato_speed = static_cast<uint8_t>(x << 4);
      ch.parameter = static_cast<uint8_t>(16 * x + y);
      break;
    case 9:
      ch.sample_offset = std::min<uint16_t>(static_cast<uint16_t>(256 * ch.parameter),
                                            last_byte(ch.end));
      break;
    case 0xB:
      state.position_break = true;
      state.next_order = ch.parameter;
      break;
    case 0xC:
      ch.volume = std::min<uint16_t>(ch.parameter, 64);
      break;
    case 0xD: {
      state.position_break = true;
      int xy = std::min<int>(ch.parameter, 0x63);
      int row = 10 * hi(static_cast<uint8_t>(xy)) + lo(static_cast<uint8_t>(xy));
      // Digits that name a row past the pattern start the position at its first row.
      state.break_row = static_cast<uint16_t>(row > 63 ? 0 : row);
      break;
    }
    case kExtended:
      extended_row_action(ch);
      break;
    case 0xF:
      if (ch.parameter >= 32) {
        tick_step = static_cast<uint32_t>(2 * ch.parameter / 5) * kTicksPerSecondStep;
      } else if (ch.parameter != 0) {
        state.speed = ch.parameter;
        state.tick_countdown = ch.parameter;
      }
      break;
    default:
      break;
  }
}

void ModelSequencer::extended_row_action(GusChannel& ch) {
  int y = lo(ch.parameter);
  switch (hi(ch.parameter)) {
    case 1:
      slide_up(ch, y);
      break;
    case 2:
      slide_down(ch, y);
      break;
    case 8:
      ch.pan = static_cast<uint8_t>((ch.pan & 0xF0) | y);
      break;
    case 0xA:
      ch.volume = add_volume(ch.volume, y);
      break;
    case 0xB:
      ch.volume = add_volume(ch.volume, -y);
      break;
    case 6:
      pattern_loop(ch, y);
      break;
    case 0xE:
      // Only the row's own tick asks; its repetitions do not ask again.
      if (state.delay_count == 0) state.delay_request = static_cast<uint8_t>(y + 1);
      break;
    default:
      break;
  }
}

void ModelSequencer::pattern_loop(GusChannel& ch, int times) {
  if (times == 0) {
    ch.loop_start_row = static_cast<uint8_t>(state.row);
    return;
  }
  bool jump = true;
  if (ch.loop_count == 0) {
    ch.loop_count = static_cast<uint8_t>(times);
  } else {
    --ch.loop_count;
    jump = ch.loop_count != 0;
  }
  if (!jump) return;
  state.break_row = ch.loop_start_row;
  state.loop_jump = true;
}

void ModelSequencer::tick_action(GusChannel& ch) {
  int x = hi(ch.parameter);
  int y = lo(ch.parameter);
  switch (ch.effect) {
    case 0:
      ch.frequency = frequency_of(ch.arpeggio[ch.arpeggio_index]);
      break;
    case 1:
      slide_up(ch, ch.parameter);
      break;
    case 2:
      slide_down(ch, ch.parameter);
      break;
    case 3:
      tone_portamento(ch, ch.parameter);
      break;
    case 4:
      vibrato(ch, x, y);
      break;
    case 5:
      ch.volume = add_volume(ch.volume, x - y);
      // The parameter holds the volume slide here, so the glide takes its speed from the record.
      tone_portamento(ch, ch.portamento_speed);
      break;
    case 6:
      ch.volume = add_volume(ch.volume, x - y);
      vibrato(ch, ch.vibrato_speed >> 4, ch.vibrato_depth);
      break;
    case 0xA:
      // An upward nibble wins outright: A37 adds 3, whereas 537 and 637 apply the difference, -4.
      ch.volume = x != 0 ? add_volume(ch.volume, x) : add_volume(ch.volume, -y);
      break;
    case kExtended:
      extended_tick_action(ch);
      break;
    default:
      break;
  }
}

void ModelSequencer::extended_tick_action(GusChannel& ch) {
  int y = lo(ch.parameter);
  // The count is already 1 on the first effect step, so y = 0 does not match, nor does a y the row
  // is too short to reach.
  if (y != ch.ticks_in_row) return;
  switch (hi(ch.parameter)) {
    case 9:
      // Counting afresh makes E92 retrigger every second tick of the row.
      ch.ticks_in_row = 0;
      ch.trigger = kGusTriggerNote;
      break;
    case kNoteCut:
      // With period 0 the frequency stays 0 even when a later row works it out again.
      ch.period = 0;
      ch.frequency = 0;
      break;
    case kNoteDelay:
      ch.trigger = kGusTriggerNote;
      ch.vibrato_position = 0;
      set_period(ch, ch.portamento_target);
      break;
    default:
      break;
  }
}

void ModelSequencer::tone_portamento(GusChannel& ch, int speed) {
  int target = ch.portamento_target;
  if (ch.period < target)
    set_period(ch, std::min(ch.period + speed, target));
  else if (ch.period > target)
    set_period(ch, std::max(ch.period - speed, target));
  else
    set_period(ch, ch.period);
}

void ModelSequencer::vibrato(GusChannel& ch, int speed, int depth) {
  // The position wraps at 256, one full wave; its first half shortens the period and its second
  // lengthens it. Speed 8 and depth 4 from 0 give position 32, entry 8, and 180 * 4 / 128 = 5, so
  // the period is lowered by 5.
  ch.vibrato_position = static_cast<uint8_t>(ch.vibrato_position + 4 * speed);
  int d = GusVibratoTable[(ch.vibrato_position / 4) % 32] * depth / 128;
  if (ch.vibrato_position < 128) d = -d;
  ch.frequency = frequency_of(std::clamp<int>(ch.period + d, lowest(ch), highest(ch)));
}

// Up and down each keep their own bound even by 0: a slide up of 0 still lifts a period
// shorter than the row's shortest (one left by another sample, or the 0 of a cut) to it.
void ModelSequencer::slide_up(GusChannel& ch, int by) {
  set_period(ch, std::max<int>(ch.period - by, lowest(ch)));
}

void ModelSequencer::slide_down(GusChannel& ch, int by) {
  set_period(ch, std::min<int>(ch.period + by, highest(ch)));
}

void ModelSequencer::set_period(GusChannel& ch, int period) {
  ch.period = static_cast<uint16_t>(period);
  // The lookup is bounds-checked and throws for a period past 908, so callers limit it first.
  ch.frequency = frequency_of(period);
}

}  // namespace plovika::gus_model
