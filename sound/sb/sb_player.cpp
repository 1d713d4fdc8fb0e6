// Start and stop of the Sound Blaster player, and its two interrupts.
#include "sound/sb/sb_player.h"

#include "platform/sound_blaster_registers.h"
#include "sound/clock_ports.h"

namespace plovika {

// What this player can run: the 8-bit DMA controller's channels, the first interrupt
// controller's lines, a rate whose time constant fits a byte and whose ring fits the output
// area, and a song that loaded with its mix block.
bool SbPlayer::playable() const {
  const SbSettings& c = card_.settings();
  if (c.type != kCardSbPro && c.type != kCardSb) return false;
  if (c.dma > 3 || c.irq > 7 || c.rate < 3907) return false;
  if (derive_mix_rates(c.rate, c.type == kCardSbPro).ring_size > kOutputAreaBytes) return false;
  return seq_.song.loaded && seq_.song.mix_segment != 0;
}

// --- interrupts ---

void SbPlayer::InstallInterrupts() {
  const uint8_t irq = card_.settings().irq;
  m_.cli();
  set_clock_periodic(m_, kClockRate1024, true);
  mask_clock_irq(m_, false);
  m_.out8(0x21, static_cast<uint8_t>(m_.in8(0x21) & ~(1 << irq)));
  old_clock_vector_ = m_.vector(kClockVector);
  m_.set_vector(kClockVector, {&tick_interrupt, this});
  old_card_vector_ = m_.vector(static_cast<uint8_t>(8 + irq));
  m_.set_vector(static_cast<uint8_t>(8 + irq), {&dsp_interrupt, this});
  installed_ = true;
  end_of_interrupt_both(m_);
  m_.sti();
}

void SbPlayer::RemoveInterrupts() {
  const uint8_t irq = card_.settings().irq;
  m_.cli();
  set_clock_periodic(m_, kClockRate1024, false);
  mask_clock_irq(m_, true);
  m_.out8(0x21, static_cast<uint8_t>(m_.in8(0x21) | 1 << irq));
  m_.set_vector(kClockVector, old_clock_vector_);
  m_.set_vector(static_cast<uint8_t>(8 + irq), old_card_vector_);
  installed_ = false;
  end_of_interrupt_both(m_);
  m_.sti();
}

void SbPlayer::tick_interrupt(void* self) {
  auto& p = *static_cast<SbPlayer*>(self);
  Machine& m = p.m_;
  acknowledge_clock_interrupt(m);
  if (p.seq_.player_state == kPlayerStopped) return;
  if (--p.tick_counter_ != 0) return;
  // Interrupts on for the long work: the card's interrupt and further clock interrupts (which
  // only count down) are served meanwhile.
  m.sti();
  p.tick_counter_ = p.seq_.state.tick_divisor;
  p.play_tick();
}

void SbPlayer::play_tick() {
  SequencerTick(seq_);
  if (after_tick_) after_tick_();
  MixTick();
}

void SbPlayer::dsp_interrupt(void* self) {
  auto& p = *static_cast<SbPlayer*>(self);
  p.card_.acknowledge();
  p.card_.StartTransfer();
  p.m_.out8(0x20, 0x20);
}

Time SbPlayer::lead_time() const {
  // The card plays 1,000,000 / (256 - time constant) bytes a second.
  return static_cast<Time>(mixer_.lead) * kSecond * (256 - time_constant_) / 1000000;
}

// --- start and stop ---

bool SbPlayer::SbStart() {
  SbSequencer& e = seq_;
  e.player_state = kPlayerStopped;
  if (!playable()) return false;
  if (!card_.ResetCard()) return false;

  mixer_.stereo = card_.stereo();
  MixBlockLayout layout = place_mix_block(e.song.mix_segment);
  mixer_.ring_start = layout.output_offset;
  mixer_.table_offset = layout.table_offset;
  BuildVolumeTable(e.m.memory(), e.song.mix_segment, mixer_, e.song.channel_count);
  InstallInterrupts();

  time_constant_ = time_constant_for(card_.settings().rate, mixer_.stereo);
  MixRates rates = derive_mix_rates(card_.settings().rate, mixer_.stereo);
  e.step_constant = rates.step_constant;
  mixer_.bytes_per_tick = rates.bytes_per_tick;
  mixer_.lead = rates.lead;
  mixer_.ring_size = rates.ring_size;
  mixer_.write_position = mixer_.ring_start;

  tick_counter_ = 1;  // the first tick comes with the first clock interrupt
  SequencerReset(e);
  e.state.tick_divisor = kStartTickDivisor;

  for (int i = 0; i < 3; ++i) play_tick();  // pre-roll: three ticks before the card starts
  card_.DspWrite(dsp_cmd::kTimeConstant);
  card_.DspWrite(time_constant_);
  card_.ProgramDma(linear(e.song.mix_segment, mixer_.ring_start), mixer_.ring_size);
  e.player_state = kPlayerStarted;
  return true;
}

void SbPlayer::SbStop() {
  seq_.player_state = kPlayerStopped;  // no more ticks from the clock interrupt
  card_.ResetCard();
  if (installed_) RemoveInterrupts();
}

}  // namespace plovika
