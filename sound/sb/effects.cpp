// Effects 0 to 15: one function per effect and the two tables the sequencer dispatches through.
#include "sound/sb/effects.h"

#include <algorithm>

#include "sound/tables.h"

namespace plovika {
namespace {

uint8_t X(const ChannelState& c) { return c.parameter >> 4; }
uint8_t Y(const ChannelState& c) { return c.parameter & 15; }

// New speed and depth from a non-zero parameter, nibble by nibble: a zero nibble keeps memory.
void UpdateCommand(uint8_t& command, uint8_t parameter) {
  if (parameter == 0) return;
  if (parameter & 0x0F) command = static_cast<uint8_t>((command & 0xF0) | (parameter & 0x0F));
  if (parameter & 0xF0) command = static_cast<uint8_t>((command & 0x0F) | (parameter & 0xF0));
}

// The phase counts as positive on 1..127 and negative on 0 and 128..255.
bool PositiveHalf(uint8_t position) { return position >= 1 && position <= 127; }

// One point of the waveform `wave` (0 sine, 1 ramp, 2 and 3 square) at phase `position`.
int Waveform(uint8_t wave, uint8_t position) {
  int i = (position / 4) & 31;
  switch (wave & 3) {
    case 0: return VibratoTable[static_cast<size_t>(i)];
    case 1: return PositiveHalf(position) ? i * 8 : 255 - i * 8;
    default: return 255;
  }
}

void Vibrato(SbEngine& e, ChannelState& c) {
  uint8_t pos = c.vibrato_position;
  int delta = (c.vibrato_command & 15) * Waveform(c.wave_control & 3, pos) / 128;
  // The positive half deepens the note. Below period 0 the 16-bit period wraps, as it always did.
  int p = PositiveHalf(pos) ? c.period + delta : c.period - delta;
  StepFrom(e, c, static_cast<uint16_t>(p));
  c.vibrato_position = static_cast<uint8_t>(pos + 4 * (c.vibrato_command >> 4));
}

void Tremolo(ChannelState& c) {
  uint8_t pos = c.tremolo_position;
  int delta = (c.tremolo_command & 15) * Waveform(c.wave_control >> 4, pos) / 64;
  int v = PositiveHalf(pos) ? c.volume - delta : c.volume + delta;
  c.output_volume = static_cast<uint8_t>(std::clamp(v, 0, 64));
  c.tremolo_position = static_cast<uint8_t>(pos + 4 * (c.tremolo_command >> 4));
}

void VolumeSlide(ChannelState& c) {
  if (X(c) != 0) {
    c.volume = static_cast<uint8_t>(std::min(c.volume + X(c), 64));
  } else {
    c.volume = static_cast<uint8_t>(std::max(c.volume - Y(c), 0));
  }
  c.output_volume = c.volume;
}

void TonePortamentoSlide(SbEngine& e, ChannelState& c) {
  if (c.portamento_target == 0) return;
  int speed = c.portamento_speed;
  int target = c.portamento_target;
  int p = c.portamento_direction == 0 ? c.period + speed : c.period - speed;
  bool short_of_target = c.portamento_direction == 0 ? target > p : target < p;
  if (short_of_target) {
    c.period = static_cast<uint16_t>(p);
  } else {
    c.period = c.portamento_target;
    c.portamento_target = 0;
  }
  if (c.glissando & 15) {
    // The pitch moves in semitones while the period slides smoothly underneath.
    int i = std::min(FindNote(c.finetune, c.period), kNotes - 1);
    StepFrom(e, c, PeriodAt(c.finetune, i));
  } else {
    RecomputeStep(e, c);
  }
}

// --- first tick ---

void FirstRecompute(SbEngine& e, ChannelState& c) { RecomputeStep(e, c); }

void SampleOffset(SbEngine&, ChannelState& c) {
  if (c.parameter != 0) c.sample_offset_memory = c.parameter;
  uint16_t o = static_cast<uint16_t>(c.sample_offset_memory << 8);
  if (o < c.end) {
    c.position = o;
  } else {
    c.end = c.position;  // ends the pass now: silence, or on to the loop
  }
}

void PositionJump(SbEngine& e, ChannelState& c) {
  // One before the target: the next position step adds it back (0 becomes 255, then 0).
  e.seq.order_position = static_cast<uint8_t>(c.parameter - 1);
  e.seq.break_row = 0;
  e.seq.break_flag = 1;
}

void SetVolume(SbEngine&, ChannelState& c) {
  c.volume = std::min<uint8_t>(c.parameter, 64);
  c.output_volume = c.volume;
}

void PatternBreak(SbEngine& e, ChannelState& c) {
  int r = 10 * X(c) + Y(c);  // the digits are read as decimal
  e.seq.break_row = static_cast<uint8_t>(r > 63 ? 0 : r);
  e.seq.break_flag = 1;
}

void Extended(SbEngine& e, ChannelState& c) { ExtendedHandlers[X(c)](e, c, Y(c)); }

void SetSpeedOrTempo(SbEngine& e, ChannelState& c) {
  if (c.parameter == 0) return;
  if (c.parameter < 32) {
    e.seq.speed = c.parameter;
  } else {
    e.seq.tick_divisor = static_cast<uint8_t>(4500 / (c.parameter + 100));
  }
}

// --- other ticks ---

void Arpeggio(SbEngine& e, ChannelState& c) {
  int n = e.seq.tick % 3;
  if (c.parameter == 0 || n == 0) {
    RecomputeStep(e, c);
    return;
  }
  int k = n == 1 ? X(c) : Y(c);
  int i = FindNote(c.finetune, c.period);
  if (i == kNotes) return;  // below every note of the row: the pitch stays
  StepFrom(e, c, PeriodAt(c.finetune, i + k));
}

void OtherPortamentoUp(SbEngine& e, ChannelState& c) { PortamentoUp(e, c); }
void OtherPortamentoDown(SbEngine& e, ChannelState& c) { PortamentoDown(e, c); }

void TonePortamento(SbEngine& e, ChannelState& c) {
  if (c.parameter != 0) c.portamento_speed = c.parameter;
  TonePortamentoSlide(e, c);
}

void OtherVibrato(SbEngine& e, ChannelState& c) {
  UpdateCommand(c.vibrato_command, c.parameter);
  Vibrato(e, c);
}

void TonePortamentoVolumeSlide(SbEngine& e, ChannelState& c) {
  TonePortamentoSlide(e, c);
  VolumeSlide(c);
}

void VibratoVolumeSlide(SbEngine& e, ChannelState& c) {
  Vibrato(e, c);
  VolumeSlide(c);
}

void OtherTremolo(SbEngine&, ChannelState& c) {
  UpdateCommand(c.tremolo_command, c.parameter);
  Tremolo(c);
}

void OtherVolumeSlide(SbEngine&, ChannelState& c) { VolumeSlide(c); }
void Nothing(SbEngine&, ChannelState&) {}

}  // namespace

void RecomputeStep(const SbEngine& e, ChannelState& c) { StepFrom(e, c, c.period); }

void StepFrom(const SbEngine& e, ChannelState& c, uint16_t period) {
  c.step = StepFromPeriod(e.step_constant, period);
}

void SetPortamentoTarget(ChannelState& c, uint16_t period) {
  int i = std::min(FindNote(c.finetune, period), kNotes - 1);
  // Negative finetunes aim one note lower.
  if (c.finetune >= 8 && i > 0) --i;
  c.portamento_target = PeriodAt(c.finetune, i);
  c.portamento_direction = 0;
  if (c.portamento_target == c.period) {
    c.portamento_target = 0;
  } else if (c.portamento_target < c.period) {
    c.portamento_direction = 1;
  }
}

void PortamentoUp(SbEngine& e, ChannelState& c) {
  int amount = c.parameter & e.seq.fine_slide_mask;
  e.seq.fine_slide_mask = 255;
  c.period = static_cast<uint16_t>(std::max(c.period - amount, int{kSlideMinPeriod}));
  RecomputeStep(e, c);
}

void PortamentoDown(SbEngine& e, ChannelState& c) {
  int amount = c.parameter & e.seq.fine_slide_mask;
  e.seq.fine_slide_mask = 255;
  c.period = static_cast<uint16_t>(std::min(c.period + amount, int{kSlideMaxPeriod}));
  RecomputeStep(e, c);
}

const EffectHandler FirstTickHandlers[16] = {
    FirstRecompute, FirstRecompute, FirstRecompute, FirstRecompute,
    FirstRecompute, FirstRecompute, FirstRecompute, FirstRecompute,
    FirstRecompute, SampleOffset,   FirstRecompute, PositionJump,
    SetVolume,      PatternBreak,   Extended,  SetSpeedOrTempo,
};

const EffectHandler OtherTickHandlers[16] = {
    Arpeggio,          OtherPortamentoUp,  OtherPortamentoDown,       TonePortamento,
    OtherVibrato,      TonePortamentoVolumeSlide, VibratoVolumeSlide, OtherTremolo,
    Nothing,           Nothing,            OtherVolumeSlide,          Nothing,
    Nothing,           Nothing,            Extended,             Nothing,
};

}  // namespace plovika
