// The extended effects E0 to EF. Each runs on every tick of its row, with y, and decides for
// itself on which tick it acts; on a pattern delay's repeats tick 0 comes again, so the
// tick-0 effects act again there (all but the delay itself).
#include <algorithm>

#include "sound/sb/effects.h"

namespace plovika {
namespace {

void Nothing(SbEngine&, ChannelState&, uint8_t) {}

void FinePortamentoUp(SbEngine& e, ChannelState& c, uint8_t) {
  if (e.seq.tick != 0) return;
  // The parameter still carries the effect number in its high nibble, so the mask must be set
  // before the call: parameter 0x13 then slides by 3, not 19. PortamentoUp puts the mask back to
  // 255.
  e.seq.fine_slide_mask = 15;
  PortamentoUp(e, c);
}

void FinePortamentoDown(SbEngine& e, ChannelState& c, uint8_t) {
  if (e.seq.tick != 0) return;
  e.seq.fine_slide_mask = 15;
  PortamentoDown(e, c);
}

void GlissandoControl(SbEngine&, ChannelState& c, uint8_t y) { c.glissando = y; }

void VibratoWaveform(SbEngine&, ChannelState& c, uint8_t y) {
  // Vibrato reads the low nibble and Tremolo the high one, so each setter keeps the other's half.
  c.wave_control = static_cast<uint8_t>((c.wave_control & 0xF0) | y);
}

void SetFinetune(SbEngine&, ChannelState& c, uint8_t y) { c.finetune = y; }

// The count is kept per channel. With y = 2 the first pass sets it to 2 and jumps, the second
// lowers it to 1 and jumps, the third reaches 0 and goes on: the rows play three times.
void PatternLoop(SbEngine& e, ChannelState& c, uint8_t y) {
  if (e.seq.tick != 0) return;
  if (y == 0) {
    c.loop_start_row = e.seq.row;
    return;
  }
  if (c.loop_count == 0) {
    c.loop_count = y;
  } else if (--c.loop_count == 0) {
    return;
  }
  e.seq.break_row = c.loop_start_row;
  e.seq.loop_jump = 1;
}

void TremoloWaveform(SbEngine&, ChannelState& c, uint8_t y) {
  c.wave_control = static_cast<uint8_t>((c.wave_control & 0x0F) | y << 4);
}

void Retrigger(SbEngine& e, ChannelState& c, uint8_t y) {
  // Tick 0 matches too: y = 3 restarts on ticks 0, 3, 6. The zero test also guards the modulo.
  if (y != 0 && e.seq.tick % y == 0) Restart(c);
}

void FineVolumeUp(SbEngine& e, ChannelState& c, uint8_t y) {
  if (e.seq.tick != 0) return;
  c.volume = static_cast<uint8_t>(std::min(c.volume + y, 64));
  c.output_volume = c.volume;
}

void FineVolumeDown(SbEngine& e, ChannelState& c, uint8_t y) {
  if (e.seq.tick != 0) return;
  // The subtraction is done in int, so 2 - 5 gives -3 and clamps to 0 instead of wrapping.
  c.volume = static_cast<uint8_t>(std::max(c.volume - y, 0));
  c.output_volume = c.volume;
}

void NoteCut(SbEngine& e, ChannelState& c, uint8_t y) {
  if (e.seq.tick != y) return;
  c.volume = 0;
  c.output_volume = 0;
}

void NoteDelay(SbEngine& e, ChannelState& c, uint8_t y) {
  if (e.seq.tick != y || c.note == 0) return;
  StartNote(e, c);
  Restart(c);
}

void PatternDelay(SbEngine& e, ChannelState&, uint8_t y) {
  if (e.seq.tick != 0 || e.seq.pattern_delay_count != 0) return;
  e.seq.pattern_delay_request = static_cast<uint8_t>(y + 1);
}

}  // namespace

// Reloads the end and loop from the instrument fields, which also undoes an end that SampleOffset
// pulled in. A loop_end of 0 stands for no loop.
void Restart(ChannelState& c) {
  c.position = 0;
  c.fraction = 0;
  c.end = c.instrument_length;
  c.loop_start = c.instrument_loop_start;
  c.loop_end = c.instrument_loop_length != 0
                   ? static_cast<uint16_t>(c.instrument_loop_start + c.instrument_loop_length)
                   : 0;
}

// Extended indexes this by the parameter's high nibble, so the order is the effect number and all
// 16 entries must be filled.
const ExtendedHandler ExtendedHandlers[16] = {
    Nothing,          FinePortamentoUp, FinePortamentoDown, GlissandoControl,
    VibratoWaveform,  SetFinetune,      PatternLoop,        TremoloWaveform,
    Nothing,          Retrigger,        FineVolumeUp,       FineVolumeDown,
    NoteCut,          NoteDelay,        PatternDelay,       Nothing,
};

}  // namespace plovika
