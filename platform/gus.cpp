// The gus card's ports and registers, its voices' stepping and mix, and its DMA upload.
#include "platform/gus.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dma.h"
#include "platform/gus_registers.h"
#include "platform/gus_run.h"
#include "platform/machine.h"

namespace plovika {

namespace {

constexpr uint32_t kPositionMask = (1u << 29) - 1;  // 20 address bits over 9 fraction bits
constexpr uint32_t kMemoryMask = Gus::kMemorySize - 1;
constexpr uint32_t kBankMask = 0xC0000;  // 256 KiB banks
constexpr uint32_t kMaxLevel = (4096u << 9) - 1;
constexpr int kMinVoices = 14;

// The card's fastest DMA rate, in bytes per second; the divisor in 41h bits 4-3 slows it.
constexpr uint64_t kDmaBytesPerSecond = 650000;

// DMA latch bits 2-0 to the host channel, and IRQ latch bits 2-0 to the interrupt line.
constexpr int kLatchChannel[8] = {-1, 1, 3, 5, 6, 7, -1, -1};
constexpr int kLatchIrq[8] = {0, 2, 5, 3, 7, 11, 12, 15};

template <size_t N>
uint8_t latch_of(const int (&table)[N], int value) {
  for (size_t i = 1; i < N; ++i) {
    if (table[i] == value) return static_cast<uint8_t>(i);
  }
  return 0;
}

// Q15 amplitudes of the 4,096 levels: 4095 is 1.0, each step down 0.0235 dB, 0 silence.
const std::array<int32_t, 4096>& amplitude_table() {
  static const auto table = [] {
    std::array<int32_t, 4096> t{};
    for (int i = 1; i < 4096; ++i) {
      t[i] = static_cast<int32_t>(std::lround(32768.0 * std::pow(1.002709201, i - 4095)));
    }
    return t;
  }();
  return table;
}

// Q15 gains of the 16 pan positions, constant power: left then right.
struct PanGain {
  int32_t left, right;
};
const std::array<PanGain, 16>& pan_table() {
  static const auto table = [] {
    std::array<PanGain, 16> t{};
    for (int p = 0; p < 16; ++p) {
      double angle = p / 15.0 * std::acos(0.0);
      t[p] = {static_cast<int32_t>(std::lround(32768.0 * std::cos(angle))),
              static_cast<int32_t>(std::lround(32768.0 * std::sin(angle)))};
    }
    return t;
  }();
  return table;
}

// The high part of an address pair holds bits 28-16 of the position, the low part bits 15-0.
uint32_t with_high(uint32_t position, uint16_t value) {
  return (position & 0xFFFF) | static_cast<uint32_t>(value & 0x1FFF) << 16;
}
uint32_t with_low(uint32_t position, uint16_t value) { return (position & ~0xFFFFu) | value; }

// The sample at `position`: the byte there and the next, weighted by the fraction, in 1/512
// of a byte's unit.
int32_t interpolate(const uint8_t* memory, uint32_t position) {
  uint32_t at = position >> 9;
  auto frac = static_cast<int32_t>(position & 511);
  int32_t a = static_cast<int8_t>(memory[at & kMemoryMask]);
  int32_t b = static_cast<int8_t>(memory[(at + 1) & kMemoryMask]);
  return a * 512 + (b - a) * frac;
}

// `value` kept inside low..high, for the turns of a bidirectional voice or ramp.
uint32_t clamp(int64_t value, int64_t low, int64_t high) {
  return static_cast<uint32_t>(std::clamp(value, low, high));
}

// Forward past the end address, or backward past the start: loop, turn round or stop there.
// `over` is how far past the boundary the step went.
void pass_boundary(GusVoice& v, int64_t over) {
  const bool down = v.control & kGusDown;
  const int64_t start = v.start, end = v.end;
  if (!(v.control & kGusLoop)) {
    v.control |= kGusStopped;
    v.position = down ? v.start : v.end;
  } else if (v.control & kGusBidirectional) {
    v.control ^= kGusDown;
    v.position = down ? clamp(start + over, start, end) : clamp(end - over, start, end);
  } else {
    v.position = down ? clamp(end - over, 0, kPositionMask) : clamp(start + over, 0, kPositionMask);
  }
}

void step_position(GusVoice& v) {
  const uint32_t step = v.frequency >> 1;
  if (!(v.control & kGusDown)) {
    v.position = (v.position + step) & kPositionMask;
    if (v.position >= v.end) pass_boundary(v, v.position - v.end);
    return;
  }
  int64_t p = static_cast<int64_t>(v.position) - step;
  if (p <= static_cast<int64_t>(v.start)) {
    pass_boundary(v, v.start - p);
  } else {
    v.position = static_cast<uint32_t>(p);
  }
}

// Each update moves the level by the increment over 8 to the power of the divider, and stops,
// loops or turns at the ramp's end (rising) or start (falling).
int64_t ramp_step(const GusVoice& v) {
  return (v.ramp_rate & 0x3F) << (9 - 3 * (v.ramp_rate >> 6));
}
int64_t ramp_low(const GusVoice& v) { return int64_t{v.ramp_start} << 13; }
int64_t ramp_high(const GusVoice& v) { return int64_t{v.ramp_end} << 13; }

void step_ramp(GusVoice& v) {
  const int64_t step = ramp_step(v);
  const int64_t low = ramp_low(v), high = ramp_high(v);
  const bool down = v.ramp_control & kGusDown;
  int64_t level = down ? int64_t{v.level} - step : int64_t{v.level} + step;
  if (down ? level > low : level < high) {
    v.level = clamp(level, 0, kMaxLevel);
    return;
  }
  const int64_t over = down ? low - level : level - high;
  if (!(v.ramp_control & kGusLoop)) {
    v.ramp_control |= kGusStopped;
    level = down ? low : high;
  } else if (v.ramp_control & kGusBidirectional) {
    v.ramp_control ^= kGusDown;
    level = down ? low + over : high - over;
  } else {
    level = down ? high - over : low + over;
  }
  v.level = clamp(level, 0, kMaxLevel);
}

bool wave_runs(const GusVoice& v) { return Gus::runs(v); }
bool ramp_runs(const GusVoice& v) { return !(v.ramp_control & (kGusStopped | kGusStop)); }

// What a voice adds to each side of one update: its sample at its position, at its level and
// pan. A stopped voice still sounds, holding the sample where it stopped.
struct Sound {
  int32_t left, right;
};
Sound sound_of(const GusVoice& v, const uint8_t* memory, const PanGain& pan) {
  const int32_t gain = amplitude_table()[v.level >> 9];
  const int32_t s = interpolate(memory, v.position);
  return {s * (gain * pan.left >> 15) >> 15, s * (gain * pan.right >> 15) >> 15};
}

// One update of a voice, added into the stereo frame at `mix`: its sound, then a step of its
// position and of its ramp, each only while it runs.
void render_frame(GusVoice& v, const uint8_t* memory, int32_t* mix, const PanGain& pan, bool& wave,
                  bool& ramp) {
  const Sound sound = sound_of(v, memory, pan);
  mix[0] += sound.left;
  mix[1] += sound.right;
  if (wave) {
    step_position(v);
    wave = wave_runs(v);
  }
  if (ramp) {
    step_ramp(v);
    ramp = ramp_runs(v);
  }
}

// How many of the next `frames` updates a forward voice makes before a step reaches its end:
// while its ramp stands still, those need no check on the way.
int steady_frames(const GusVoice& v, int frames) {
  if (v.control & kGusDown || v.position >= v.end) return 0;
  const uint32_t step = v.frequency >> 1;
  if (step == 0) return frames;
  return static_cast<int>(
      std::min<uint32_t>((v.end - v.position - 1) / step, static_cast<uint32_t>(frames)));
}

// `frames` updates that render_frame would make of a voice whose level stays and whose position
// stays below its end: the same sums, without the checks.
void render_steady(GusVoice& v, const uint8_t* memory, int32_t* mix, int frames,
                   const PanGain& pan) {
  const int32_t gain = amplitude_table()[v.level >> 9];
  const GusRun run = {.position = v.position,
                      .step = static_cast<uint32_t>(v.frequency >> 1),
                      .left = gain * pan.left >> 15,
                      .right = gain * pan.right >> 15};
  const auto n = static_cast<uint32_t>(frames);
  const uint64_t last = run.position + uint64_t{run.step} * (n == 0 ? 0 : n - 1);
  // Short of the memory's last bytes no address wraps, so the bytes are read without the mask.
  if ((last >> 9) + kGusRunReach <= Gus::kMemorySize) {
    gus_run_mixer()(memory, run, frames, mix);
  } else {
    uint32_t position = run.position;
    for (int i = 0; i < frames; ++i) {
      const int32_t s = interpolate(memory, position);
      mix[2 * i] += s * run.left >> 15;
      mix[2 * i + 1] += s * run.right >> 15;
      position += run.step;
    }
  }
  v.position = run.position + run.step * n;
}

// Whether a voice stands still, its wave stopped and its ramp too: it then sounds the same in
// every update.
bool stands_still(const GusVoice& v) { return !wave_runs(v) && !ramp_runs(v); }

const PanGain& pan_of(const GusVoice& v) { return pan_table()[v.pan & 15]; }

// Whether a register write that took a voice from `before` to `after` changes what the voices
// that stand still add: it starts or stops one, or changes the level, position or pan of one.
// Anything else waits, unheard, for the write that sets the voice going again.
bool changes_still_sum(const GusVoice& before, const GusVoice& after) {
  const bool still = stands_still(after);
  if (still != stands_still(before)) return true;
  return still && (after.level != before.level || after.position != before.position ||
                   after.pan != before.pan);
}

// How many of the next `frames` updates step a running ramp without reaching its end (rising)
// or its start (falling): the level moves by its step in each, and stays inside 0..kMaxLevel.
int ramp_frames(const GusVoice& v, int frames) {
  const int64_t room = v.ramp_control & kGusDown ? v.level - ramp_low(v) : ramp_high(v) - v.level;
  if (room <= 0) return 0;
  const int64_t step = ramp_step(v);
  if (step == 0) return frames;
  return static_cast<int>(std::min<int64_t>((room - 1) / step, frames));
}

// `frames` updates that render_frame would make of a voice whose ramp runs short of its ends and
// whose wave, if it runs, stays below its end: the same sums, without the checks.
void render_ramping(GusVoice& v, const uint8_t* memory, int32_t* mix, int frames,
                    const PanGain& pan, bool wave) {
  const uint32_t step = wave ? v.frequency >> 1 : 0;
  const auto level_step = static_cast<uint32_t>(ramp_step(v));
  const bool down = v.ramp_control & kGusDown;
  for (int i = 0; i < frames; ++i) {
    const Sound sound = sound_of(v, memory, pan);
    mix[2 * i] += sound.left;
    mix[2 * i + 1] += sound.right;
    v.position += step;
    v.level = down ? v.level - level_step : v.level + level_step;
  }
}

// `frames` updates of a voice that does not stand still, added into the stereo mix. Gives
// whether it came to stand still on the way.
bool render_voice(GusVoice& v, const uint8_t* memory, int32_t* mix, int frames) {
  const PanGain pan = pan_of(v);
  bool wave = wave_runs(v);
  bool ramp = ramp_runs(v);
  int i = 0;
  while (i < frames && (wave || ramp)) {
    const int n = wave ? steady_frames(v, frames - i) : frames - i;
    if (!ramp) {
      render_steady(v, memory, mix + 2 * i, n, pan);
      i += n;
    } else {
      const int m = std::min(n, ramp_frames(v, frames - i));
      render_ramping(v, memory, mix + 2 * i, m, pan, wave);
      i += m;
    }
    if (i == frames) break;
    render_frame(v, memory, mix + 2 * i, pan, wave, ramp);
    ++i;
  }
  if (wave || ramp) return false;
  const Sound held = sound_of(v, memory, pan);
  for (; i < frames; ++i) {
    mix[2 * i] += held.left;
    mix[2 * i + 1] += held.right;
  }
  return true;
}

// The mix holds a full-level voice on one side as 512 x 64 per unit of sample byte. Shifted
// down by 2, one such voice swings its side by 128 per unit (at most -16384..16256): a usual
// four-channel song peaks near half of full scale, some 6 dB below the Sound Blaster's output
// of the same song, and eight channels keep room before the sum clips.
constexpr int kOutputShift = 2;

int16_t to_pcm(int32_t mixed) {
  return static_cast<int16_t>(std::clamp(mixed >> kOutputShift, -32768, 32767));
}

// The mix scaled down to 16-bit samples, clipped: eight at a time where the processor packs
// 32-bit lanes into 16-bit ones with saturation (SSE2, every x86-64 one), which is the clip.
void clip_to_pcm(const int32_t* __restrict in, int16_t* __restrict out, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + i),
        _mm_packs_epi32(_mm_srai_epi32(low, kOutputShift), _mm_srai_epi32(high, kOutputShift)));
  }
#endif
  for (; i < n; ++i) out[i] = to_pcm(in[i]);
}

// Fills the mix with frames of `left` and `right`: `frames` of them, rounded up to a group of
// eight (the mix holds whole groups): four vector stores a group where the processor has SSE2,
// which the compiler does not make of a loop of unknown length.
void fill_frames(int32_t* mix, int frames, int32_t left, int32_t right) {
  constexpr int kGroup = 8;
  static_assert(Gus::kBlockFrames % kGroup == 0);
#if defined(__SSE2__)
  const __m128i two = _mm_setr_epi32(left, right, left, right);
  for (int i = 0; i < frames; i += kGroup) {
    auto* group = reinterpret_cast<__m128i*>(mix + 2 * i);
    _mm_storeu_si128(group, two);
    _mm_storeu_si128(group + 1, two);
    _mm_storeu_si128(group + 2, two);
    _mm_storeu_si128(group + 3, two);
  }
#else
  for (int i = 0; i < frames; ++i) {
    mix[2 * i] = left;
    mix[2 * i + 1] = right;
  }
#endif
}

}  // namespace

Gus::Gus(Machine& m, uint16_t port, uint8_t dma, uint8_t irq)
    : m_(m),
      base_(port),
      memory_(zeroed_bytes(kMemorySize)),
      dma_latch_(latch_of(kLatchChannel, dma)),
      irq_latch_(latch_of(kLatchIrq, irq)),
      render_event_([this] { on_event(); }) {
  reset_voices();
  restart_clock();
  PortHandler h;
  h.ctx = this;
  h.in = [](void* gus, uint16_t p) { return static_cast<Gus*>(gus)->read_port(p); };
  h.out = [](void* gus, uint16_t p, uint8_t v) { static_cast<Gus*>(gus)->write_port(p, v); };
  h.out16 = [](void* gus, uint16_t p, uint16_t v) { static_cast<Gus*>(gus)->write_port16(p, v); };
  for (uint16_t offset : {gus_port::kMixControl, gus_port::kIrqStatus, gus_port::kLatch,
                          gus_port::kRegisterControl}) {
    const auto at = static_cast<uint16_t>(base_ + offset);
    m_.bus().map(kName, at, at, h);
  }
  m_.bus().map(kName, static_cast<uint16_t>(base_ + gus_port::kVoiceSelect),
               static_cast<uint16_t>(base_ + gus_port::kMemoryData), h);
  arm_event();
}

Gus::~Gus() { stop_transfer(); }

// --- ports ---

uint8_t Gus::read_port(uint16_t port) {
  render_to(m_.now());
  // clang-format off
  switch (port - base_) {
    case gus_port::kIrqStatus: return irq_status_;
    case gus_port::kVoiceSelect: return voice_select_;
    case gus_port::kRegisterSelect: return register_select_;
    case gus_port::kDataLow: return read_data_low();
    case gus_port::kDataHigh: return read_data_high();
    case gus_port::kMemoryData: return read_memory_byte();
    default: return 0xFF;  // mix control, the latches and register control are write-only
  }
  // clang-format on
}

void Gus::write_port(uint16_t port, uint8_t value) {
  // Choosing a voice or a register, or the low byte of a register's value, changes nothing
  // the voices play: while no transfer runs (whose bytes are read from memory as they come),
  // the rendering waits for the write that does. A program writes these most of all.
  const int offset = port - base_;
  const bool selects = offset == gus_port::kVoiceSelect || offset == gus_port::kRegisterSelect ||
                       offset == gus_port::kDataLow;
  if (!selects || xfer_.running) render_to(m_.now());
  const bool armed = latch_armed_;
  latch_armed_ = false;  // the latch select reaches only the very next write
  // clang-format off
  switch (port - base_) {
    case gus_port::kMixControl: write_mix_control(value); break;
    case gus_port::kLatch: if (armed) write_latch(value); break;
    case gus_port::kRegisterControl: register_control_ = value; break;
    case gus_port::kVoiceSelect: voice_select_ = value & 0x1F; break;
    case gus_port::kRegisterSelect: register_select_ = value; break;
    case gus_port::kDataLow: data_low_ = value; break;
    case gus_port::kDataHigh:
      write_register(!gus_word_register(register_select_)
                         ? value
                         : static_cast<uint16_t>(value << 8 | data_low_));
      break;
    case gus_port::kMemoryData: write_memory_byte(value); break;
    default: break;
  }
  // clang-format on
}

void Gus::write_port16(uint16_t port, uint16_t value) {
  if (port != base_ + gus_port::kDataLow) {
    write_port(port, static_cast<uint8_t>(value));
    m_.bus().out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    return;
  }
  render_to(m_.now());
  latch_armed_ = false;
  data_low_ = static_cast<uint8_t>(value);
  // An 8-bit register sits on the data-high lines.
  write_register(!gus_word_register(register_select_) ? static_cast<uint16_t>(value >> 8) : value);
}

void Gus::write_mix_control(uint8_t value) {
  mix_control_ = value;
  latch_armed_ = true;
}

void Gus::write_latch(uint8_t value) {
  if (register_control_ != 0) return;  // the board's other registers: nothing we model
  if (mix_control_ & kGusIrqLatchSelect) {
    irq_latch_ = value;
  } else {
    dma_latch_ = value;
  }
}

uint8_t Gus::read_data_low() { return static_cast<uint8_t>(read_register()); }

uint8_t Gus::read_data_high() {
  auto value = static_cast<uint8_t>(read_register() >> 8);
  if (register_select_ == gus_reg::kDmaControl) {
    // Reading DMA control acknowledges its terminal count.
    tc_pending_ = false;
    irq_status_ &= static_cast<uint8_t>(~kGusIrqDmaTc);
  }
  return value;
}

uint32_t Gus::memory_address() const {
  return static_cast<uint32_t>(memory_high_) << 16 | memory_low_;
}

uint8_t Gus::read_memory_byte() const {
  uint32_t at = memory_address();
  return at < kMemorySize ? memory_[at] : 0;
}

void Gus::write_memory_byte(uint8_t value) {
  uint32_t at = memory_address();
  if (at < kMemorySize) memory_[at] = value;
  still_changed_ = true;
}

// --- registers ---

void Gus::write_register(uint16_t value) {
  const uint8_t reg = register_select_;
  if (reg < gus_reg::kActiveVoices) {
    write_voice_register(voice_[voice_select_], reg, value);
  } else {
    write_global_register(reg, value);
  }
}

void Gus::write_voice_register(GusVoice& v, uint8_t reg, uint16_t value) {
  const auto byte = static_cast<uint8_t>(value);
  const GusVoice before = v;
  // clang-format off
  switch (reg) {
    case gus_reg::kVoiceControl: v.control = byte & 0x7F; break;
    case gus_reg::kFrequency: v.frequency = value; break;
    case gus_reg::kLoopStartHigh: v.start = with_high(v.start, value); break;
    case gus_reg::kLoopStartLow: v.start = with_low(v.start, value); break;
    case gus_reg::kEndHigh: v.end = with_high(v.end, value); break;
    case gus_reg::kEndLow: v.end = with_low(v.end, value); break;
    case gus_reg::kRampRate: v.ramp_rate = byte; break;
    case gus_reg::kRampStart: v.ramp_start = byte; break;
    case gus_reg::kRampEnd: v.ramp_end = byte; break;
    case gus_reg::kVolume: v.level = static_cast<uint32_t>(value >> 4) << 9; break;
    case gus_reg::kCurrentHigh: v.position = with_high(v.position, value); break;
    case gus_reg::kCurrentLow: v.position = with_low(v.position, value); break;
    case gus_reg::kPan: v.pan = byte & 0x0F; break;
    case gus_reg::kRampControl: v.ramp_control = byte & 0x7F; break;
    default: break;
  }
  // clang-format on
  if (changes_still_sum(before, v)) still_changed_ = true;
}

void Gus::write_global_register(uint8_t reg, uint16_t value) {
  const auto byte = static_cast<uint8_t>(value);
  // clang-format off
  switch (reg) {
    case gus_reg::kActiveVoices: set_active_voices(byte); break;
    case gus_reg::kDmaControl: write_dma_control(byte); break;
    case gus_reg::kDmaAddress: dma_address_ = value; break;
    case gus_reg::kMemoryLow: memory_low_ = value; break;
    case gus_reg::kMemoryHigh: memory_high_ = byte; break;
    case gus_reg::kTimerControl: timer_control_ = byte; break;
    case gus_reg::kSamplingControl: sampling_control_ = byte; break;
    case gus_reg::kReset: write_reset(byte); break;
    default: break;
  }
  // clang-format on
}

uint16_t Gus::read_register() {
  const uint8_t reg = register_select_;
  // The voice registers read back at their number with the read bit set.
  const uint8_t voice_reg = reg & static_cast<uint8_t>(~gus_reg::kReadBit);
  if ((reg & gus_reg::kReadBit) && voice_reg < gus_reg::kActiveVoices) {
    return read_voice_register(voice_[voice_select_], voice_reg);
  }
  return read_global_register(reg);
}

uint16_t Gus::read_voice_register(const GusVoice& v, uint8_t reg) const {
  auto high = [](uint8_t byte) { return static_cast<uint16_t>(byte << 8); };
  // clang-format off
  switch (reg) {
    case gus_reg::kVoiceControl: return high(v.control);
    case gus_reg::kFrequency: return v.frequency;
    case gus_reg::kLoopStartHigh: return static_cast<uint16_t>(v.start >> 16);
    case gus_reg::kLoopStartLow: return static_cast<uint16_t>(v.start);
    case gus_reg::kEndHigh: return static_cast<uint16_t>(v.end >> 16);
    case gus_reg::kEndLow: return static_cast<uint16_t>(v.end);
    case gus_reg::kRampRate: return high(v.ramp_rate);
    case gus_reg::kRampStart: return high(v.ramp_start);
    case gus_reg::kRampEnd: return high(v.ramp_end);
    case gus_reg::kVolume: return static_cast<uint16_t>(v.level >> 9 << 4);
    case gus_reg::kCurrentHigh: return static_cast<uint16_t>(v.position >> 16);
    case gus_reg::kCurrentLow: return static_cast<uint16_t>(v.position);
    case gus_reg::kPan: return high(v.pan);
    default: return high(v.ramp_control);
  }
  // clang-format on
}

uint16_t Gus::read_global_register(uint8_t reg) {
  auto high = [](int byte) { return static_cast<uint16_t>((byte & 0xFF) << 8); };
  // clang-format off
  switch (reg) {
    case gus_reg::kActiveVoices | gus_reg::kReadBit: return high(0xC0 | (active_ - 1));
    case gus_reg::kIrqSource: return high(0xC0);  // no voice interrupt pending
    case gus_reg::kDmaControl:
      return high((dma_control_ & ~kGusDmaTcPending) | (tc_pending_ ? kGusDmaTcPending : 0));
    case gus_reg::kDmaAddress: return dma_address_;
    case gus_reg::kMemoryLow: return memory_low_;
    case gus_reg::kMemoryHigh: return high(memory_high_);
    case gus_reg::kTimerControl: return high(timer_control_);
    case gus_reg::kSamplingControl: return high(sampling_control_);
    case gus_reg::kReset: return high(reset_);
    default: return 0xFFFF;
  }
  // clang-format on
}

void Gus::write_reset(uint8_t value) {
  reset_ = value;
  if (!(value & kGusRun)) reset_voices();
}

void Gus::reset_voices() {
  still_changed_ = true;
  for (GusVoice& v : voice_) {
    v.control = kGusStopped;
    v.ramp_control = kGusStopped;
    v.level = 0;
    v.pan = 7;
  }
  write_dma_control(0);
  if (active_ != kMinVoices) set_active_voices(kMinVoices - 1);
}

void Gus::set_active_voices(uint8_t value) {
  int n = std::clamp((value & 0x3F) + 1, kMinVoices, kVoices);
  if (n == active_) return;
  active_ = n;
  still_changed_ = true;
  restart_clock();
}

// --- DMA upload ---

void Gus::write_dma_control(uint8_t value) {
  dma_control_ = value;
  stop_transfer();
  // Only uploads to card memory are modelled; a read-back towards the host moves nothing.
  if ((value & kGusDmaEnable) && !(value & kGusDmaToHost)) start_transfer();
}

int Gus::latched_dma_channel() const {
  return mix_control_ & kGusLatchesEnabled ? kLatchChannel[dma_latch_ & 7] : -1;
}

int Gus::latched_irq_line() const {
  return mix_control_ & kGusLatchesEnabled ? kLatchIrq[irq_latch_ & 7] : 0;
}

void Gus::start_transfer() {
  const int channel = latched_dma_channel();
  if (channel < 0) return;  // no channel reaches the card: the request is never served
  const uint32_t v = dma_address_;
  const bool wide = dma_control_ & kGusDma16BitChannel;
  // A 16-bit channel's address is in the 16-bit voices' form: bank bits, then words.
  const uint32_t address = wide ? (v & 0xC000) << 4 | (v & 0x1FFF) << 5 : v << 4;
  const uint64_t unit = channel < 4 ? 1 : 2;
  const uint64_t divisor = 1 + ((dma_control_ >> 3) & 3);
  xfer_ = {.running = true,
           .channel = channel,
           .address = address & kMemoryMask,
           .bank_wrap = wide,
           .invert = static_cast<uint8_t>(dma_control_ & kGusDmaInvert),
           .invert_high_only = (dma_control_ & kGusDma16BitData) != 0,
           .clock = RateClock(kDmaBytesPerSecond, unit * divisor, m_.now()),
           .units_done = 0};
  // A program that reads the controller sees exactly how far the card has got.
  m_.dma().set_catch_up(channel, [this] { render_to(m_.now()); });
  arm_event();
}

void Gus::stop_transfer() {
  if (!xfer_.running) return;
  m_.dma().set_catch_up(xfer_.channel, {});
  xfer_.running = false;
}

void Gus::transfer_to(Time t) {
  if (!xfer_.running) return;
  // Unit k of the transfer (counted from 1) arrives at clock.at(k).
  const uint64_t due = xfer_.clock.count_through(t) - 1;
  Dma& dma = m_.dma();
  while (xfer_.running && xfer_.units_done < due) {
    // The controller stops a block after the unit that reaches terminal count: when that many
    // came, the last was the transfer's end.
    const uint64_t to_terminal_count = dma.current_count(xfer_.channel) + uint64_t{1};
    const auto wanted = static_cast<size_t>(
        std::min(due - xfer_.units_done, uint64_t{kTransferBlock}));
    uint8_t data[2 * kTransferBlock];
    const size_t moved = dma.read_block(xfer_.channel, data, wanted);
    store_transferred(data, moved * (xfer_.channel < 4 ? 1 : 2));
    xfer_.units_done += moved;
    if (moved == to_terminal_count) {
      end_transfer();
    } else if (moved < wanted) {
      // The controller does not serve the card now: it waits, and goes on at its pace later.
      xfer_.clock = RateClock(xfer_.clock.hz_num(), xfer_.clock.hz_den(), t);
      xfer_.units_done = 0;
      return;
    }
  }
}

void Gus::store_transferred(const uint8_t* data, size_t bytes) {
  if (bytes > 0) still_changed_ = true;
  const bool wide_units = xfer_.channel >= 4;
  for (size_t i = 0; i < bytes; ++i) {
    // Inverting 16-bit data flips only the top bit of each word's high byte.
    const bool invert = !xfer_.invert_high_only || (wide_units && i % 2 == 1);
    memory_[xfer_.address] = data[i] ^ (invert ? xfer_.invert : 0);
    const uint32_t next = (xfer_.address + 1) & kMemoryMask;
    xfer_.address = xfer_.bank_wrap ? (xfer_.address & kBankMask) | (next & ~kBankMask) : next;
  }
}

void Gus::end_transfer() {
  stop_transfer();
  tc_pending_ = true;
  if (!(dma_control_ & kGusDmaTcIrq)) return;
  irq_status_ |= kGusIrqDmaTc;
  const int line = latched_irq_line();
  if ((reset_ & kGusIrqEnable) && line != 0) m_.pic().raise(static_cast<uint8_t>(line));
}

// --- voices and output ---

void Gus::restart_clock() {
  flush_audio();  // what was rendered so far goes out at the rate it was rendered at
  // The first update at the new rate comes when the next one at the old rate would have.
  const Time next = std::max(clock_.at(updates_done_), m_.now());
  clock_ = RateClock(kVoiceClock, static_cast<uint64_t>(active_), next);
  updates_done_ = 0;
  next_update_at_ = next;
  audio_rate_ = output_rate();
}

void Gus::render_to(Time t) {
  transfer_to(t);
  if (t < next_update_at_) return;  // the usual answer: port accesses come faster than updates
  const uint64_t due = clock_.count_through(t);
  while (updates_done_ < due) {
    auto n = static_cast<int>(std::min<uint64_t>(due - updates_done_, kBlockFrames));
    render_block(n);
    updates_done_ += static_cast<uint64_t>(n);
    updates_done_total_ += static_cast<uint64_t>(n);
  }
  next_update_at_ = clock_.at(updates_done_);
}

void Gus::render_block(int frames) {
  const bool runs = reset_ & kGusRun;  // held in reset, the synthesiser stands still
  if (runs && still_changed_) sum_still_voices();
  // The voices that stand still sound the same in every update: the mix starts from their sum.
  const int32_t left = runs ? still_left_ : 0, right = runs ? still_right_ : 0;
  int32_t mix[2 * kBlockFrames];
  fill_frames(mix, frames, left, right);
  for (uint32_t moving = runs ? moving_ : 0; moving != 0; moving &= moving - 1) {
    GusVoice& v = voice_[std::countr_zero(moving)];
    if (render_voice(v, memory_.get(), mix, frames)) still_changed_ = true;
  }
  emit(mix, frames);
}

// Standing still, a voice changes only by a register write, a reset or a write to card memory,
// each of which marks the sum for a new count, as does a voice that comes to stand still. The
// count also finds the voices that move, the only ones each block renders.
void Gus::sum_still_voices() {
  still_left_ = still_right_ = 0;
  moving_ = 0;
  for (int i = 0; i < active_; ++i) {
    const GusVoice& v = voice_[i];
    if (!stands_still(v)) {
      moving_ |= 1u << i;
      continue;
    }
    const Sound sound = sound_of(v, memory_.get(), pan_of(v));
    still_left_ += sound.left;
    still_right_ += sound.right;
  }
  still_changed_ = false;
}

void Gus::emit(const int32_t* mix, int frames) {
  const bool audible = (reset_ & (kGusRun | kGusDacEnable)) == (kGusRun | kGusDacEnable) &&
                       !(mix_control_ & kGusLineOutOff);
  // In runs that fill the host's buffer up to its end, so the loop over samples stays plain.
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, kAudioFrames - audio_frames_);
    const int32_t* in = mix + 2 * done;
    int16_t* out = audio_ + 2 * audio_frames_;
    if (audible) {
      clip_to_pcm(in, out, 2 * n);
    } else {
      std::fill_n(out, 2 * n, int16_t{0});
    }
    done += n;
    audio_frames_ += n;
    if (audio_frames_ == kAudioFrames) flush_audio();
  }
}

void Gus::flush_audio() {
  if (audio_frames_ == 0) return;
  if (HostSink* host = m_.host()) {
    host->card_audio(AudioSource::kGus, audio_, static_cast<size_t>(audio_frames_), audio_rate_);
  }
  audio_frames_ = 0;
}

void Gus::render_to_now() {
  render_to(m_.now());
  flush_audio();
}

void Gus::on_event() {
  render_to(m_.now());
  flush_audio();
  arm_event();
}

void Gus::arm_event() {
  // The next chunk boundary, or the moment the transfer's last unit is due, if sooner.
  Time at = clock_.at(updates_done_ + kChunkFrames - 1);
  if (xfer_.running && !m_.dma().masked(xfer_.channel)) {
    uint64_t left = m_.dma().current_count(xfer_.channel) + uint64_t{1};
    at = std::min(at, xfer_.clock.at(xfer_.units_done + left));
  }
  m_.scheduler().arm(render_event_, std::max(at, m_.now()));
}

}  // namespace plovika
