#include "sound/sb/sb_player.h"

#include "platform/dma_ports.h"
#include "platform/sound_blaster_registers.h"
#include "sound/clock_ports.h"

namespace plovika {

namespace {

constexpr uint16_t kDspBusyReads = 4096;
constexpr uint16_t kTimerCountsPerInterval = 1193;  // about a millisecond of timer 0
constexpr int kTimerReadsPerInterval = 500000;

constexpr uint8_t kAutoInitialisedRead = 0x58;  // single, auto-initialise, read, increment

uint16_t read_timer(Machine& m) {
  uint8_t lo = m.in8(0x40);
  uint8_t hi = m.in8(0x40);
  return static_cast<uint16_t>(lo | hi << 8);
}

}  // namespace

// What this player can run: the 8-bit DMA controller's channels, the first interrupt
// controller's lines, a rate whose time constant fits a byte and whose ring fits the output
// area, and a song that loaded with its mix block.
bool SbPlayer::playable() const {
  const SbCard& c = card_;
  if (c.type != kCardSbPro && c.type != kCardSb) return false;
  if (c.dma > 3 || c.irq > 7 || c.rate < 3907) return false;
  if (derive_mix_rates(c.rate, c.type == kCardSbPro).ring_size > kOutputAreaBytes) return false;
  return seq_.song.loaded && seq_.song.mix_segment != 0;
}

uint8_t time_constant_for(uint16_t rate, bool stereo) {
  auto quotient = static_cast<uint8_t>((1000000u / rate) >> (stereo ? 1 : 0));
  return static_cast<uint8_t>(256 - quotient);
}

void SbPlayer::SbInit(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t card) {
  SbCard& c = card_;
  c.type = card;
  c.base = port;
  c.irq = irq;
  c.dma = dma;
  c.rate = rate;
  c.mixer_index = static_cast<uint16_t>(port + sb_port::kMixerIndex);
  c.mixer_data = static_cast<uint16_t>(port + sb_port::kMixerData);
  c.reset = static_cast<uint16_t>(port + sb_port::kReset);
  c.read_data = static_cast<uint16_t>(port + sb_port::kReadData);
  c.write = static_cast<uint16_t>(port + sb_port::kWrite);
  c.read_status = static_cast<uint16_t>(port + sb_port::kReadStatus);
}

// --- the card ---

void SbPlayer::DspWrite(uint8_t b) {
  // A DSP that stays busy gets the byte anyway after a bounded wait.
  for (uint16_t i = 0; i < kDspBusyReads; ++i) {
    if (!(m_.in8(card_.write) & kSbStatusBit)) break;
  }
  m_.out8(card_.write, b);
}

void SbPlayer::TimerWait(int intervals) {
  for (int n = 0; n < intervals; ++n) {
    uint16_t start = read_timer(m_);
    for (int reads = 0; reads < kTimerReadsPerInterval; ++reads) {
      if (static_cast<uint16_t>(start - read_timer(m_)) >= kTimerCountsPerInterval) break;
    }
  }
}

bool SbPlayer::DspReset() {
  m_.out8(card_.reset, 1);
  TimerWait(4);
  m_.out8(card_.reset, 0);
  TimerWait(120);
  // One look, no polling: the card has had plenty of time.
  return (m_.in8(card_.read_status) & kSbStatusBit) && m_.in8(card_.read_data) == kSbReadyAnswer;
}

void SbPlayer::set_mixer_register(uint8_t index, uint8_t value) {
  m_.out8(card_.mixer_index, index);
  m_.out8(card_.mixer_data, value);
}

void SbPlayer::HaltOutput() {
  if (card_.type == kCardSb) {
    DspWrite(dsp_cmd::kHaltDma);
    DspWrite(dsp_cmd::kSpeakerOff);
  } else {
    // The Pro may be in high-speed mode, deaf to commands: silence it at the mixer instead.
    set_mixer_register(sb_mixer_reg::kMaster, 0);
    set_mixer_register(sb_mixer_reg::kMonoMaster, 0);
  }
  TimerWait(240);
}

void SbPlayer::SetMixerChip() {
  set_mixer_register(sb_mixer_reg::kMaster, 0xFF);
  set_mixer_register(sb_mixer_reg::kMonoMaster, 0xFF);
  stereo_ = card_.type == kCardSbPro;
  set_mixer_register(sb_mixer_reg::kOutput, stereo_ ? kSbMixerStereo : 0);
}

bool SbPlayer::ResetCard() {
  HaltOutput();
  m_.out8(0x0D, 0);  // master clear of the 8-bit DMA controller: all its channels masked
  SetMixerChip();
  bool ok = DspReset();
  if (ok) {
    DspWrite(dsp_cmd::kSpeakerOn);
    TimerWait(120);
  }
  return ok;
}

void SbPlayer::ProgramDma(uint32_t address, uint16_t length) {
  dma_page_ = static_cast<uint8_t>(address >> 16);
  dma_address_ = static_cast<uint16_t>(address);
  const auto count = static_cast<uint16_t>(length - 1);
  program_dma(m_, card_.dma, kAutoInitialisedRead, dma_page_, dma_address_, count);
}

uint16_t SbPlayer::ReadPlayPosition() {
  const DmaPorts ports = dma_ports(card_.dma);
  const uint16_t current = read_dma_word(m_, ports.address, ports.clear_flip_flop);
  return static_cast<uint16_t>((current - dma_address_) & 0xFFFE);
}

void SbPlayer::StartTransfer() {
  if (card_.type == kCardSb) {
    DspWrite(dsp_cmd::kSingleCycleOutput);  // of 65,536 bytes
    DspWrite(0xFF);
    DspWrite(0xFF);
  } else {
    DspWrite(dsp_cmd::kBlockSize);  // 65,536 bytes
    DspWrite(0xFF);
    DspWrite(0xFF);
    DspWrite(dsp_cmd::kHighSpeedOutput);
  }
}

// --- interrupts ---

void SbPlayer::InstallInterrupts() {
  m_.cli();
  set_clock_periodic(m_, kClockRate1024, true);
  mask_clock_irq(m_, false);
  m_.out8(0x21, static_cast<uint8_t>(m_.in8(0x21) & ~(1 << card_.irq)));
  old_clock_vector_ = m_.vector(kClockVector);
  m_.set_vector(kClockVector, {&tick_interrupt, this});
  old_card_vector_ = m_.vector(static_cast<uint8_t>(8 + card_.irq));
  m_.set_vector(static_cast<uint8_t>(8 + card_.irq), {&dsp_interrupt, this});
  installed_ = true;
  end_of_interrupt_both(m_);
  m_.sti();
}

void SbPlayer::RemoveInterrupts() {
  m_.cli();
  set_clock_periodic(m_, kClockRate1024, false);
  mask_clock_irq(m_, true);
  m_.out8(0x21, static_cast<uint8_t>(m_.in8(0x21) | 1 << card_.irq));
  m_.set_vector(kClockVector, old_clock_vector_);
  m_.set_vector(static_cast<uint8_t>(8 + card_.irq), old_card_vector_);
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
  p.m_.in8(p.card_.read_status);  // acknowledges the DSP
  p.StartTransfer();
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
  if (!ResetCard()) return false;

  mixer_.stereo = stereo_;
  MixBlockLayout layout = place_mix_block(e.song.mix_segment);
  mixer_.ring_start = layout.output_offset;
  mixer_.table_offset = layout.table_offset;
  BuildVolumeTable(e.m.memory(), e.song.mix_segment, mixer_, e.song.channel_count);
  InstallInterrupts();

  time_constant_ = time_constant_for(card_.rate, stereo_);
  MixRates rates = derive_mix_rates(card_.rate, stereo_);
  e.step_constant = rates.step_constant;
  mixer_.bytes_per_tick = rates.bytes_per_tick;
  mixer_.lead = rates.lead;
  mixer_.ring_size = rates.ring_size;
  mixer_.write_position = mixer_.ring_start;

  tick_counter_ = 1;  // the first tick comes with the first clock interrupt
  SequencerReset(e);
  e.state.tick_divisor = kStartTickDivisor;

  for (int i = 0; i < 3; ++i) play_tick();  // pre-roll: three ticks before the card starts
  DspWrite(dsp_cmd::kTimeConstant);
  DspWrite(time_constant_);
  ProgramDma(linear(e.song.mix_segment, mixer_.ring_start), mixer_.ring_size);
  e.player_state = kPlayerStarted;
  return true;
}

void SbPlayer::SbStop() {
  seq_.player_state = kPlayerStopped;  // no more ticks from the clock interrupt
  ResetCard();
  if (installed_) RemoveInterrupts();
}

}  // namespace plovika
