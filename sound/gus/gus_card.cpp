// The gus card as the player drives it: register access, the reset sequence, sample
// upload by programmed I/O or by DMA, and the voice operations.
#include "sound/gus/gus_card.h"

#include <algorithm>

#include "platform/dma_ports.h"
#include "platform/machine.h"

namespace plovika {
namespace {

constexpr int kResetWait = 10;
constexpr int kVoiceWait = 6;
constexpr int kAllVoices = 32;
constexpr uint8_t kRampUp = 0x00;
constexpr uint8_t kRampDown = kGusDown;
constexpr uint8_t kRampRate = 0x3F;
constexpr uint16_t kSilence = 0x5000;
constexpr uint8_t kIrqLatchValue = 0x45;  // whatever IRQ is configured: the player uses none
constexpr uint8_t kResetHold = 0, kResetRun = kGusRun;
constexpr uint8_t kResetRunWithOutput = kGusRun | kGusDacEnable;
constexpr uint8_t kDmaToCard8 = kGusDmaEnable | kGusDmaTcIrq;
constexpr uint8_t kDmaToCard16 = kDmaToCard8 | kGusDma16BitChannel;
// Single transfer, address increment, no auto-initialise, memory to device.
constexpr uint8_t kDmaReadFromMemory = 0x48;

// 8,388,608 passes of the completion wait, the status port read on every 256th.
constexpr uint32_t kPollPasses = 1u << 23;
constexpr uint32_t kPollStride = 256;
// What the processor spends on the passes between two reads: a few cycles a pass, so that the
// whole wait lasts about a second, as on the machines the player was written for.
constexpr Time kPollStrideTime = 30 * kMicrosecond;
constexpr uint32_t kBank = 1u << 18;     // 256 KB of card memory, which one DMA block never crosses
constexpr uint32_t kBankBits = 0xC0000;  // address bits 18 and 19

}  // namespace

const GusDmaChannel* gus_dma_channel_of(uint16_t channel) {
  static constexpr GusDmaChannel kChannels[] = {
      {1, 1}, {2, 0}, {3, 2}, {4, 0}, {5, 3}, {6, 4}, {7, 5},
  };
  if (channel < 1 || channel > 7) return nullptr;
  return &kChannels[channel - 1];
}

void GusCard::configure(uint16_t port, uint16_t dma) {
  port_ = port;
  dma_ = dma;
}

bool GusCard::uploads_by_dma() const {
  // The card reaches no DMA channel under latch 0 (channels 2 and 4): a transfer there would
  // only end at the time-out, so those samples go by programmed I/O as with no channel.
  const GusDmaChannel* c = gus_dma_channel_of(dma_);
  return c != nullptr && c->card_latch != 0;
}

// --- register access ---

void GusCard::out(uint16_t offset, uint8_t value) {
  m_.out8(static_cast<uint16_t>(port_ + offset), value);
}

uint8_t GusCard::in(uint16_t offset) { return m_.in8(static_cast<uint16_t>(port_ + offset)); }

void GusCard::select_voice(uint8_t voice) { out(gus_port::kVoiceSelect, voice); }

void GusCard::write8(uint8_t reg, uint8_t value) {
  out(gus_port::kRegisterSelect, reg);
  out(gus_port::kDataHigh, value);
}

void GusCard::write16(uint8_t reg, uint16_t value) {
  out(gus_port::kRegisterSelect, reg);
  m_.out16(static_cast<uint16_t>(port_ + gus_port::kDataLow), value);
}

uint8_t GusCard::read8(uint8_t reg) {
  out(gus_port::kRegisterSelect, reg);
  return in(gus_port::kDataHigh);
}

uint16_t GusCard::read16(uint8_t reg) {
  out(gus_port::kRegisterSelect, reg);
  return m_.in16(static_cast<uint16_t>(port_ + gus_port::kDataLow));
}

void GusCard::delay(int reads) {
  for (int i = 0; i < reads; ++i) in(gus_port::kMixControl);
}

void GusCard::write_address(uint8_t high_reg, uint32_t address) {
  write16(high_reg, static_cast<uint16_t>(address >> 7));
  write16(static_cast<uint8_t>(high_reg + 1), static_cast<uint16_t>(address << 9));
}

// --- reset ---

void GusCard::acknowledge() {
  read8(gus_reg::kDmaControl);
  read8(gus_reg::kSamplingControl);
  read8(gus_reg::kIrqSource);
}

void GusCard::program_latches(uint8_t card_latch) {
  struct Write {
    uint16_t offset;
    uint8_t value;
  };
  // The latch that the next write to 2xB reaches is chosen by bit 6 of the mix control value
  // written just before it: C0h/40h put the DMA latch, 43h the IRQ latch.
  using gus_port::kLatch, gus_port::kMixControl, gus_port::kRegisterControl;
  constexpr uint8_t kLinesOff = kGusLineInOff | kGusLineOutOff;
  constexpr uint8_t kToIrqLatch = kLinesOff | kGusIrqLatchSelect;
  // clang-format off
  const Write sequence[] = {
      {kRegisterControl, 5}, {kMixControl, kLinesOff}, {kLatch, 0},
      {kRegisterControl, 0}, {kMixControl, kLinesOff},
      {kLatch, static_cast<uint8_t>(card_latch | 0xC0)},
      {kMixControl, kToIrqLatch}, {kLatch, kIrqLatchValue},
      {kMixControl, kLinesOff},   {kLatch, static_cast<uint8_t>(card_latch | 0x40)},
      {kMixControl, kToIrqLatch}, {kLatch, kIrqLatchValue},
      {gus_port::kVoiceSelect, 0}, {kMixControl, kGusLineInOff | kGusLatchesEnabled},
      {gus_port::kVoiceSelect, 0},
  };
  // clang-format on
  for (const Write& w : sequence) out(w.offset, w.value);
}

void GusCard::GusReset() {
  m_.cli();
  write8(gus_reg::kReset, kResetHold);
  delay(kResetWait);
  write8(gus_reg::kReset, kResetRun);
  delay(kResetWait);
  write8(gus_reg::kDmaControl, 0);
  write8(gus_reg::kTimerControl, 0);
  write8(gus_reg::kSamplingControl, 0);
  write8(gus_reg::kActiveVoices, static_cast<uint8_t>(0xC0 | (voices_ - 1)));
  in(gus_port::kIrqStatus);
  acknowledge();
  for (int v = kAllVoices - 1; v >= 0; --v) {
    select_voice(static_cast<uint8_t>(v));
    write8(gus_reg::kVoiceControl, kGusVoiceStop);
    write8(gus_reg::kRampControl, kGusRampStop);
    delay(kResetWait);
  }
  if (const GusDmaChannel* c = gus_dma_channel_of(dma_)) program_latches(c->card_latch);
  acknowledge();
  write8(gus_reg::kReset, kResetRunWithOutput);
  for (int v = 0; v < voices_; ++v) {
    select_voice(static_cast<uint8_t>(v));
    write8(gus_reg::kRampRate, kRampRate);
    write16(gus_reg::kVolume, kSilence);
    delay(kResetWait);
  }
  m_.sti();
}

// --- upload ---

uint32_t GusCard::GusUpload(uint32_t source, uint32_t words, uint32_t address) {
  // An empty block has no last byte to copy: nothing is written.
  if (words == 0) return address;
  return uploads_by_dma() ? upload_by_dma(source, words, address)
                          : upload_by_io(source, words, address);
}

void GusCard::poke(uint32_t address, uint8_t value) {
  write16(gus_reg::kMemoryLow, static_cast<uint16_t>(address));
  write8(gus_reg::kMemoryHigh, static_cast<uint8_t>(address >> 16 & 0x0F));
  out(gus_port::kMemoryData, value);
}

uint32_t GusCard::upload_by_io(uint32_t source, uint32_t words, uint32_t address) {
  const Memory& memory = m_.memory();
  for (uint32_t i = 0; i < 2 * words; i += 2) {
    // Nothing may change the register selection between an address and its byte.
    m_.cli();
    poke(address++, memory.read8(source + i));
    poke(address++, memory.read8(source + i + 1));
    m_.sti();
  }
  poke(address++, memory.read8(source + 2 * words - 1));
  return address;
}

uint32_t GusCard::upload_by_dma(uint32_t source, uint32_t words, uint32_t address) {
  const GusDmaChannel& c = *gus_dma_channel_of(dma_);
  end_dma(c);
  const uint32_t last = address + 2 * words + 1;  // the second copy of the last byte
  if ((address ^ last) & kBankBits) {
    const uint32_t boundary = last & ~(kBank - 1);
    const uint32_t first_words = (boundary - address) / 2;
    // A count of 0 would be programmed as 65,536 bytes.
    if (first_words > 0) GusDmaBlock(source, 2 * first_words, address);
    source += 2 * first_words;
    words -= first_words;
    address = boundary;
  }
  Memory& memory = m_.memory();
  const uint8_t last_byte = memory.read8(source + 2 * words - 1);
  memory.write8(source + 2 * words, last_byte);
  memory.write8(source + 2 * words + 1, last_byte);
  GusDmaBlock(source, 2 * words + 2, address);
  return address + 2 * words + 2;
}

void GusCard::end_dma(const GusDmaChannel& c) {
  read8(gus_reg::kDmaControl);
  in(gus_port::kIrqStatus);
  m_.out8(dma_ports(c.number).master_clear, 0);
}

void GusCard::program_controller(const GusDmaChannel& c, uint32_t source, uint32_t bytes) {
  // A 16-bit channel counts words and takes the word address inside its 128 KB page.
  const bool wide = c.number >= 4;
  const auto address = static_cast<uint16_t>(wide ? source >> 1 : source);
  const auto count = static_cast<uint16_t>(wide ? bytes / 2 - 1 : bytes - 1);
  program_dma(m_, c.number, kDmaReadFromMemory, static_cast<uint8_t>(source >> 16), address, count);
}

void GusCard::GusDmaBlock(uint32_t source, uint32_t bytes, uint32_t address) {
  const GusDmaChannel* found = gus_dma_channel_of(dma_);
  if (found == nullptr) return;
  const GusDmaChannel& c = *found;
  const bool wide = c.number >= 4;
  m_.cli();
  program_controller(c, source, bytes);
  write16(gus_reg::kDmaAddress, gus_dma_card_address(address, wide));
  write8(gus_reg::kDmaControl, wide ? kDmaToCard16 : kDmaToCard8);
  m_.sti();
  wait_for_transfer(c);
  end_dma(c);
}

uint16_t gus_dma_card_address(uint32_t address, bool wide) {
  const auto v = static_cast<uint16_t>(address >> 4);
  // A 16-bit channel addresses words inside the 256 KB bank held in the top two bits.
  return wide ? static_cast<uint16_t>((v & 0xC000) | (v & 0x3FFF) >> 1) : v;
}

bool GusCard::wait_for_transfer(const GusDmaChannel& c) {
  // A transfer that never completes ends the wait when the count runs out; the upload goes on.
  const DmaPorts ports = dma_ports(c.number);
  for (uint32_t pass = 0; pass < kPollPasses; pass += kPollStride) {
    if (m_.in8(ports.status) & ports.terminal_count) return true;
    m_.advance(kPollStrideTime);
  }
  return false;
}

// --- voice operations ---

void GusCard::set_current_address(uint32_t address) {
  write_address(gus_reg::kCurrentHigh, address);
  wait();
}

void GusCard::set_end_address(uint32_t address) { write_address(gus_reg::kEndHigh, address); }

void GusCard::set_loop_start(uint32_t address) { write_address(gus_reg::kLoopStartHigh, address); }

void GusCard::set_voice_control(uint8_t value) { write8(gus_reg::kVoiceControl, value); }

void GusCard::wait() { delay(kVoiceWait); }

void GusCard::ramp_volume(uint16_t from, uint16_t to) {
  write8(gus_reg::kRampControl, kGusRampStop);
  const uint8_t direction = from < to ? kRampUp : kRampDown;
  write8(gus_reg::kRampStart, static_cast<uint8_t>(std::min(from, to) >> 8));
  write8(gus_reg::kRampEnd, static_cast<uint8_t>(std::max(from, to) >> 8));
  write8(gus_reg::kRampControl, direction);
}

void GusCard::set_volume(uint16_t value) {
  write8(gus_reg::kRampControl, kGusRampStop);
  write16(gus_reg::kVolume, value);
}

uint16_t GusCard::current_address_low16() {
  const uint16_t high = read16(gus_reg::kCurrentHigh | gus_reg::kReadBit);
  const uint16_t low = read16(gus_reg::kCurrentLow | gus_reg::kReadBit);
  return static_cast<uint16_t>(high << 7 | (low >> 9 & 0x7F));
}

bool GusCard::voice_runs(uint8_t voice) {
  select_voice(voice);
  return (read8(gus_reg::kVoiceControl | gus_reg::kReadBit) & kGusVoiceStop) == 0;
}

}  // namespace plovika
