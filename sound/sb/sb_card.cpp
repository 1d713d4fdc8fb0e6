// The Sound Blaster's DSP, mixer chip and DMA channel, driven through the ports.
#include "sound/sb/sb_card.h"

#include "platform/dma_ports.h"
#include "platform/machine.h"
#include "platform/sound_blaster_registers.h"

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

uint8_t time_constant_for(uint16_t rate, bool stereo) {
  auto quotient = static_cast<uint8_t>((1000000u / rate) >> (stereo ? 1 : 0));
  return static_cast<uint8_t>(256 - quotient);
}

void SbCard::configure(uint16_t port, uint8_t dma, uint16_t rate, uint8_t irq, uint8_t type) {
  SbSettings& c = settings_;
  c.type = type;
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

// --- the DSP and the mixer chip ---

void SbCard::DspWrite(uint8_t b) {
  // A DSP that stays busy gets the byte anyway after a bounded wait.
  for (uint16_t i = 0; i < kDspBusyReads; ++i) {
    if (!(m_.in8(settings_.write) & kSbStatusBit)) break;
  }
  m_.out8(settings_.write, b);
}

void SbCard::TimerWait(int intervals) {
  for (int n = 0; n < intervals; ++n) {
    uint16_t start = read_timer(m_);
    for (int reads = 0; reads < kTimerReadsPerInterval; ++reads) {
      if (static_cast<uint16_t>(start - read_timer(m_)) >= kTimerCountsPerInterval) break;
    }
  }
}

bool SbCard::DspReset() {
  m_.out8(settings_.reset, 1);
  TimerWait(4);
  m_.out8(settings_.reset, 0);
  TimerWait(120);
  // One look, no polling: the card has had plenty of time.
  return (m_.in8(settings_.read_status) & kSbStatusBit) &&
         m_.in8(settings_.read_data) == kSbReadyAnswer;
}

void SbCard::set_mixer_register(uint8_t index, uint8_t value) {
  m_.out8(settings_.mixer_index, index);
  m_.out8(settings_.mixer_data, value);
}

void SbCard::HaltOutput() {
  if (settings_.type == kCardSb) {
    DspWrite(dsp_cmd::kHaltDma);
    DspWrite(dsp_cmd::kSpeakerOff);
  } else {
    // The Pro may be in high-speed mode, deaf to commands: silence it at the mixer instead.
    set_mixer_register(sb_mixer_reg::kMaster, 0);
    set_mixer_register(sb_mixer_reg::kMonoMaster, 0);
  }
  TimerWait(240);
}

void SbCard::SetMixerChip() {
  set_mixer_register(sb_mixer_reg::kMaster, 0xFF);
  set_mixer_register(sb_mixer_reg::kMonoMaster, 0xFF);
  set_mixer_register(sb_mixer_reg::kOutput, stereo() ? kSbMixerStereo : 0);
}

bool SbCard::ResetCard() {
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

void SbCard::acknowledge() { m_.in8(settings_.read_status); }

void SbCard::ProgramDma(uint32_t address, uint16_t length) {
  dma_page_ = static_cast<uint8_t>(address >> 16);
  dma_address_ = static_cast<uint16_t>(address);
  const auto count = static_cast<uint16_t>(length - 1);
  program_dma(m_, settings_.dma, kAutoInitialisedRead, dma_page_, dma_address_, count);
}

uint16_t SbCard::ReadPlayPosition() {
  const DmaPorts ports = dma_ports(settings_.dma);
  const uint16_t current = read_dma_word(m_, ports.address, ports.clear_flip_flop);
  return static_cast<uint16_t>((current - dma_address_) & 0xFFFE);
}

void SbCard::StartTransfer() {
  if (settings_.type == kCardSb) {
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

}  // namespace plovika
