// Effects 0 to 15 of the hardware-voice player: one function per effect and the tables the
// sequencer dispatches through.
#include "sound/gus/gus_effects.h"

#include <algorithm>

#include "sound/tables.h"

namespace plovika {

namespace {

using Action = void (*)(GusSequencer& s, GusChannel& c);

constexpr uint16_t kMaxVolume = 64;
constexpr uint8_t kSlowestSpeed = 31;
constexpr int kTempoToTicksNumerator = 2;  // the tempo effect gives 2 * xx / 5 ticks a second
constexpr int kTempoToTicksDenominator = 5;
constexpr uint8_t kMaxBreakParameter = 0x63;
constexpr uint16_t kLastRow = 63;

uint8_t X(const GusChannel& c) { return c.parameter >> 4; }
uint8_t Y(const GusChannel& c) { return c.parameter & 15; }

// The longest and shortest period of the channel's finetune row.
uint16_t Longest(const GusChannel& c) { return PeriodTable[c.finetune_row]; }
uint16_t Shortest(const GusChannel& c) { return PeriodTable[c.finetune_row + kNotes - 1]; }

void SetPeriod(GusSequencer& s, GusChannel& c, int period) {
  c.period = static_cast<uint16_t>(period);
  c.frequency = s.frequency[c.period];
}

void SlideUp(GusSequencer& s, GusChannel& c, int by) {
  SetPeriod(s, c, std::max({c.period - by, 0, int{Shortest(c)}}));
}

void SlideDown(GusSequencer& s, GusChannel& c, int by) {
  SetPeriod(s, c, std::min(c.period + by, int{Longest(c)}));
}

void TonePortamento(GusSequencer& s, GusChannel& c, int speed) {
  int target = c.portamento_target;
  int p = c.period;
  if (p < target) p = std::min(p + speed, target);
  if (p > target) p = std::max({p - speed, target, 0});
  SetPeriod(s, c, p);
}

void Vibrato(GusSequencer& s, GusChannel& c, int speed, int depth) {
  c.vibrato_position = static_cast<uint8_t>(c.vibrato_position + 4 * speed);  // before use
  int d = GusVibratoTable[(c.vibrato_position / 4) % 32] * depth / 128;
  if (c.vibrato_position < 128) d = -d;  // the first half of the cycle raises the pitch
  int q = std::clamp(c.period + d, int{Shortest(c)}, int{Longest(c)});
  c.frequency = s.frequency[static_cast<uint16_t>(q)];  // the period itself stays
}

void ChangeVolumeBy(GusChannel& c, int by) {
  c.volume = static_cast<uint16_t>(std::clamp(c.volume + by, 0, int{kMaxVolume}));
}

bool OnTickY(const GusChannel& c) { return Y(c) == c.ticks_in_row; }

void Nothing(GusSequencer&, GusChannel&) {}

// --- row actions ---

void ArpeggioRow(GusSequencer&, GusChannel& c) {
  int i = FindNearestNote(c.period);
  auto note = [&](int semitones) {
    return PeriodTable[c.finetune_row + std::min(i + semitones, kNotes - 1)];
  };
  c.arpeggio[0] = note(0);
  c.arpeggio[1] = note(X(c));
  c.arpeggio[2] = note(Y(c));
}

void TonePortamentoRow(GusSequencer&, GusChannel& c) {
  if (c.parameter != 0) {
    c.portamento_speed = c.parameter;
  } else {
    c.parameter = static_cast<uint8_t>(c.portamento_speed);
  }
}

void VibratoRow(GusSequencer&, GusChannel& c) {
  uint8_t y = Y(c) != 0 ? Y(c) : c.vibrato_depth;
  uint8_t x = X(c) != 0 ? X(c) : static_cast<uint8_t>(c.vibrato_speed >> 4);
  c.vibrato_depth = y;
  c.vibrato_speed = static_cast<uint8_t>(x << 4);
  c.parameter = static_cast<uint8_t>(x << 4 | y);
}

void SampleOffsetRow(GusSequencer&, GusChannel& c) {
  // No memory: 900 sets no offset. Past the sample the voice starts on its last byte.
  c.sample_offset = std::min<uint16_t>(static_cast<uint16_t>(c.parameter << 8),
                                       static_cast<uint16_t>(c.end - 1));
}

void PositionJumpRow(GusSequencer& s, GusChannel& c) {
  s.state.row = kLastRow;  // becomes 64 at the end of the row step: the position changes next
  s.state.next_order = c.parameter;
}

void SetVolumeRow(GusSequencer&, GusChannel& c) {
  c.volume = std::min<uint16_t>(c.parameter, kMaxVolume);
}

void PatternBreakRow(GusSequencer& s, GusChannel& c) {
  s.state.row = kLastRow;
  uint8_t xy = std::min(c.parameter, kMaxBreakParameter);
  int row = 10 * (xy >> 4) + (xy & 15);
  // Digits that name no row (5E, 5F) would start the position past its tracks: start at 0.
  s.state.break_row = static_cast<uint16_t>(row <= kLastRow ? row : 0);
}

void SetSpeedRow(GusSequencer& s, GusChannel& c) {
  uint8_t xx = c.parameter;
  if (xx == 0) return;
  if (xx <= kSlowestSpeed) {
    s.state.speed = xx;
    s.state.tick_countdown = xx;
    return;
  }
  uint32_t ticks_per_second =
      uint32_t{kTempoToTicksNumerator} * xx / kTempoToTicksDenominator;
  s.tick_step = ticks_per_second << kGusTickStepShift;
}

void FineSlideUpRow(GusSequencer& s, GusChannel& c) { SlideUp(s, c, Y(c)); }
void FineSlideDownRow(GusSequencer& s, GusChannel& c) { SlideDown(s, c, Y(c)); }
void SetPanRow(GusSequencer&, GusChannel& c) {
  c.pan = static_cast<uint8_t>((c.pan & 0xF0) | Y(c));
}
void FineVolumeUpRow(GusSequencer&, GusChannel& c) { ChangeVolumeBy(c, Y(c)); }
void FineVolumeDownRow(GusSequencer&, GusChannel& c) { ChangeVolumeBy(c, -Y(c)); }

constexpr Action kExtendedRow[16] = {
    Nothing, FineSlideUpRow, FineSlideDownRow, Nothing, Nothing,         Nothing,
    Nothing, Nothing,        SetPanRow,        Nothing, FineVolumeUpRow, FineVolumeDownRow,
    Nothing, Nothing,        Nothing,          Nothing,
};
void ExtendedRow(GusSequencer& s, GusChannel& c) { kExtendedRow[X(c)](s, c); }

constexpr Action kRowActions[16] = {
    ArpeggioRow,  Nothing,         Nothing,     TonePortamentoRow,
    VibratoRow,   Nothing,         Nothing,     Nothing,
    Nothing,      SampleOffsetRow, Nothing,     PositionJumpRow,
    SetVolumeRow, PatternBreakRow, ExtendedRow, SetSpeedRow,
};

// --- tick actions ---

void ArpeggioTick(GusSequencer& s, GusChannel& c) {
  c.frequency = s.frequency[c.arpeggio[c.arpeggio_index % 3]];
}
void SlideUpTick(GusSequencer& s, GusChannel& c) { SlideUp(s, c, c.parameter); }
void SlideDownTick(GusSequencer& s, GusChannel& c) { SlideDown(s, c, c.parameter); }
void TonePortamentoTick(GusSequencer& s, GusChannel& c) { TonePortamento(s, c, c.parameter); }
void VibratoTick(GusSequencer& s, GusChannel& c) { Vibrato(s, c, X(c), Y(c)); }

void TonePortamentoVolumeSlideTick(GusSequencer& s, GusChannel& c) {
  ChangeVolumeBy(c, X(c) - Y(c));
  TonePortamento(s, c, c.portamento_speed);
}

void VibratoVolumeSlideTick(GusSequencer& s, GusChannel& c) {
  ChangeVolumeBy(c, X(c) - Y(c));
  Vibrato(s, c, c.vibrato_speed >> 4, c.vibrato_depth);
}

void VolumeSlideTick(GusSequencer&, GusChannel& c) {
  // Up wins when both digits are set.
  ChangeVolumeBy(c, X(c) != 0 ? X(c) : -Y(c));
}

void RetriggerTick(GusSequencer&, GusChannel& c) {
  if (!OnTickY(c)) return;
  c.ticks_in_row = 0;  // counts again from here: the sample restarts every y ticks
  c.trigger = kGusTriggerNote;
}

void NoteCutTick(GusSequencer&, GusChannel& c) {
  if (!OnTickY(c)) return;
  c.period = 0;  // the pitch stops; the volume stays
  c.frequency = 0;
}

void NoteDelayTick(GusSequencer& s, GusChannel& c) {
  if (!OnTickY(c)) return;
  c.trigger = kGusTriggerNote;
  c.vibrato_position = 0;
  SetPeriod(s, c, c.portamento_target);
}

constexpr Action kExtendedTick[16] = {
    Nothing, Nothing,       Nothing, Nothing, Nothing,     Nothing,       Nothing, Nothing,
    Nothing, RetriggerTick, Nothing, Nothing, NoteCutTick, NoteDelayTick, Nothing, Nothing,
};
void ExtendedTick(GusSequencer& s, GusChannel& c) { kExtendedTick[X(c)](s, c); }

constexpr Action kTickActions[16] = {
    ArpeggioTick, SlideUpTick, SlideDownTick,   TonePortamentoTick,
    VibratoTick,  TonePortamentoVolumeSlideTick, VibratoVolumeSlideTick, Nothing,
    Nothing,      Nothing,     VolumeSlideTick, Nothing,
    Nothing,      Nothing,     ExtendedTick,    Nothing,
};

}  // namespace

void GusRowAction(GusSequencer& s, GusChannel& c) { kRowActions[c.effect & 15](s, c); }
void GusTickAction(GusSequencer& s, GusChannel& c) { kTickActions[c.effect & 15](s, c); }

}  // namespace plovika
