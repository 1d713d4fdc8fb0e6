#include "platform/sound_blaster.h"

#include <algorithm>

#include "platform/dac_frames.h"
#include "platform/dma.h"
#include "platform/machine.h"
#include "platform/sound_blaster_registers.h"

namespace plovika {

namespace {

// A reset's 0 write is answered with AAh after about this long.
constexpr Time kResetAnswer = 20 * kMicrosecond;
// The DSP reads the busy bit as set for a moment after each byte written to 2xC.
constexpr Time kBusyAfterWrite = 4 * kMicrosecond;

// The mixer chip's 3-bit levels: 7 is 0 dB, then about -3, -7, -11, -16, -21, -27 dB, then
// mute. Q15 amplitudes.
constexpr int32_t kLevelGain[8] = {0, 1464, 2921, 5193, 9235, 14637, 23198, 32768};

// Argument bytes that follow each command this DSP knows. Unknown commands take none.
int argument_count(uint8_t command) {
  switch (command) {
    case dsp_cmd::kDirectOutput:
    case dsp_cmd::kTimeConstant:
    case dsp_cmd::kIdentify:
      return 1;
    case dsp_cmd::kSingleCycleOutput:
    case dsp_cmd::kBlockSize:
    case dsp_cmd::kSilence:
      return 2;
    default:
      return 0;
  }
}

int32_t level_left(uint8_t reg) { return kLevelGain[(reg >> 5) & 7]; }
int32_t level_right(uint8_t reg) { return kLevelGain[(reg >> 1) & 7]; }

}  // namespace

SoundBlaster::SoundBlaster(Machine& m, bool pro, uint16_t port, uint8_t irq, uint8_t dma)
    : m_(m),
      pro_(pro),
      base_(port),
      irq_(irq),
      dma_(dma),
      ready_event_([this] { become_ready(); }),
      render_event_([this] { on_event(); }) {
  reset_mixer();
  set_rate(dsp_.time_constant);
  PortHandler h;
  h.ctx = this;
  h.in = [](void* sb, uint16_t p) { return static_cast<SoundBlaster*>(sb)->read_port(p); };
  h.out = [](void* sb, uint16_t p, uint8_t v) { static_cast<SoundBlaster*>(sb)->write_port(p, v); };
  h.stable_until = [](void* sb, uint16_t p) {
    return static_cast<SoundBlaster*>(sb)->stable_until(p);
  };
  m_.bus().map(kName, static_cast<uint16_t>(base_ + sb_port::kMixerIndex),
               static_cast<uint16_t>(base_ + sb_port::kReadStatus), h);
  // A program that reads the DMA controller sees exactly how far the card has got.
  m_.dma().set_catch_up(dma_, [this] { render_to(m_.now()); });
  arm_event();
}

SoundBlaster::~SoundBlaster() { m_.dma().set_catch_up(dma_, {}); }

uint32_t SoundBlaster::output_rate() const {
  uint32_t bytes = 1000000u / (256u - dsp_.time_constant);
  return stereo_output() ? bytes / 2 : bytes;
}

// --- ports ---

uint8_t SoundBlaster::read_port(uint16_t port) {
  render_to(m_.now());
  switch (port - base_) {
    case sb_port::kMixerData:
      return pro_ ? mixer_.reg[mixer_.index] : 0xFF;
    case sb_port::kReadData:
      return pop_data();
    case sb_port::kWrite:
      return m_.now() < dsp_.busy_until || dsp_.in_reset ? 0xFF : 0x7F;
    case sb_port::kReadStatus:
      dsp_.irq_pending = false;  // the 8-bit interrupt is acknowledged by this read
      return dsp_.queue_count > 0 ? 0xFF : 0x7F;
    default:
      return 0xFF;
  }
}

void SoundBlaster::write_port(uint16_t port, uint8_t value) {
  render_to(m_.now());
  switch (port - base_) {
    case sb_port::kMixerIndex:
      if (pro_) mixer_.index = value;
      break;
    case sb_port::kMixerData:
      if (pro_) write_mixer(value);
      break;
    case sb_port::kReset:
      write_reset(value);
      break;
    case sb_port::kWrite:
      bytes_seen_[value]++;
      write_dsp(value);
      break;
    default:
      break;
  }
}

Time SoundBlaster::stable_until(uint16_t port) const {
  // Status bits change only at the card's events or through a port write, which the machine
  // watches for itself; the busy bit also clears by itself a moment after a write.
  if (port == base_ + sb_port::kWrite && m_.now() < dsp_.busy_until) return dsp_.busy_until;
  if (port == base_ + sb_port::kWrite || port == base_ + sb_port::kReadStatus) return kNever;
  return m_.now();
}

// --- DSP ---

void SoundBlaster::write_reset(uint8_t value) {
  if (value & 1) {
    // Held in reset: everything stops, the speaker goes off, nothing is answered.
    dsp_.in_reset = true;
    dsp_.queue_count = 0;
    dsp_.args_left = 0;
    dsp_.speaker = false;
    dsp_.irq_pending = false;
    xfer_ = {};
    m_.scheduler().cancel(ready_event_);
  } else if (dsp_.in_reset) {
    dsp_.in_reset = false;
    m_.scheduler().arm(ready_event_, m_.now() + kResetAnswer);
  }
}

void SoundBlaster::become_ready() { push_data(kSbReadyAnswer); }

void SoundBlaster::write_dsp(uint8_t value) {
  if (dsp_.in_reset) return;
  // In high-speed mode the DSP is deaf until the block ends; only a reset gets through.
  if (xfer_.active && xfer_.high_speed) return;
  dsp_.busy_until = m_.now() + kBusyAfterWrite;
  if (dsp_.args_left > 0) {
    dsp_.args[dsp_.args_have++] = value;
    if (--dsp_.args_left == 0) run_command();
    return;
  }
  begin_command(value);
}

void SoundBlaster::begin_command(uint8_t command) {
  commands_seen_[command]++;
  dsp_.command = command;
  dsp_.args_have = 0;
  dsp_.args_left = argument_count(command);
  if (dsp_.args_left == 0) run_command();
}

void SoundBlaster::run_command() {
  auto word = static_cast<uint32_t>(dsp_.args[0] | dsp_.args[1] << 8);
  switch (dsp_.command) {
    case dsp_cmd::kSingleCycleOutput:
      start_transfer(word + 1, false, false);
      break;
    case dsp_cmd::kAutoInitOutput:
      start_transfer(dsp_.block_size, true, false);
      break;
    case dsp_cmd::kTimeConstant:
      set_rate(dsp_.args[0]);
      break;
    case dsp_cmd::kBlockSize:
      dsp_.block_size = word + 1;
      break;
    case dsp_cmd::kHighSpeedAutoInitOutput:
      start_transfer(dsp_.block_size, true, true);
      break;
    case dsp_cmd::kHighSpeedOutput:
      start_transfer(dsp_.block_size, false, true);
      break;
    case dsp_cmd::kHaltDma:
      xfer_.paused = true;
      break;
    case dsp_cmd::kContinueDma:
      xfer_.paused = false;
      arm_event();  // the block may end sooner than the next chunk boundary
      break;
    case dsp_cmd::kSpeakerOn:
      dsp_.speaker = true;
      break;
    case dsp_cmd::kSpeakerOff:
      dsp_.speaker = false;
      break;
    case dsp_cmd::kIdentify:
      push_data(static_cast<uint8_t>(~dsp_.args[0]));
      break;
    case dsp_cmd::kVersion:
      push_data(pro_ ? 3 : 2);
      push_data(pro_ ? 2 : 1);
      break;
    case dsp_cmd::kRaiseIrq:
      end_block();  // raises the interrupt as a block's end would
      break;
    default:
      break;
  }
}

void SoundBlaster::start_transfer(uint32_t length, bool auto_init, bool high_speed) {
  xfer_ = {.active = true,
           .paused = false,
           .auto_init = auto_init,
           .high_speed = high_speed,
           .length = length,
           .left = length};
  dac_.half = false;  // a transfer begins with the first byte of a pair
  arm_event();
}

void SoundBlaster::push_data(uint8_t value) {
  if (dsp_.queue_count == kQueueSize) return;
  dsp_.queue[(dsp_.queue_head + dsp_.queue_count++) % kQueueSize] = value;
}

uint8_t SoundBlaster::pop_data() {
  if (dsp_.queue_count > 0) {
    dsp_.last_read = dsp_.queue[dsp_.queue_head];
    dsp_.queue_head = (dsp_.queue_head + 1) % kQueueSize;
    dsp_.queue_count--;
  }
  return dsp_.last_read;
}

// --- mixer chip (Pro) ---

void SoundBlaster::reset_mixer() {
  std::fill(std::begin(mixer_.reg), std::end(mixer_.reg), uint8_t{0});
  // Our reset values: full master and voice volume, mono output.
  mixer_.reg[sb_mixer_reg::kMonoMaster] = 0xFF;
  mixer_.reg[sb_mixer_reg::kVoice] = 0xFF;
  mixer_.reg[sb_mixer_reg::kMaster] = 0xFF;
  update_gains();
}

void SoundBlaster::write_mixer(uint8_t value) {
  bool was_stereo = stereo_output();
  switch (mixer_.index) {
    case sb_mixer_reg::kReset:
      reset_mixer();
      break;
    case sb_mixer_reg::kMonoMaster:  // the older, mono master volume drives both sides of 22h
      mixer_.reg[sb_mixer_reg::kMonoMaster] = value | 0xF1;
      mixer_.reg[sb_mixer_reg::kMaster] = static_cast<uint8_t>((value & 0x0E) << 4 |
                                                               (value & 0x0E) | 0x11);
      break;
    case sb_mixer_reg::kVoice:
    case sb_mixer_reg::kMaster:
      // Volume pairs: bits 7-5 left, 3-1 right; the unused bits read as 1.
      mixer_.reg[mixer_.index] = value | 0x11;
      break;
    default:
      mixer_.reg[mixer_.index] = value;
      break;
  }
  if (stereo_output() != was_stereo) {
    rate_changed();  // the host's frame rate halves or doubles here
    dac_.half = false;
  }
  update_gains();
}

void SoundBlaster::update_gains() {
  if (!pro_) return;  // the 2.0 has no mixer: its output is always at full level
  const uint8_t master = mixer_.reg[sb_mixer_reg::kMaster];
  const uint8_t voice = mixer_.reg[sb_mixer_reg::kVoice];
  gain_left_ = level_left(master) * level_left(voice) >> 15;
  gain_right_ = level_right(master) * level_right(voice) >> 15;
}

// --- DAC and transfers ---

void SoundBlaster::set_rate(uint8_t time_constant) {
  dsp_.time_constant = time_constant;
  rate_changed();
  dac_.clock = RateClock(1000000, 256u - time_constant, m_.now());
  dac_.ticks_done = 0;
  arm_event();
}

void SoundBlaster::render_to(Time t) {
  uint64_t due = dac_.clock.count_through_from(dac_.ticks_done, t);
  while (dac_.ticks_done < due) {
    // A run of DAC ticks in which nothing but the DMA controller changes: it ends where the
    // block does, so the block's interrupt comes on its exact byte.
    uint8_t bytes[kRunBytes];
    auto run = static_cast<size_t>(std::min<uint64_t>(due - dac_.ticks_done, kRunBytes));
    size_t got = 0;
    if (xfer_.active && !xfer_.paused) {
      run = std::min<size_t>(run, xfer_.left);
      got = fetch(bytes, run);
    }
    // While the channel is masked the DSP gets no byte and plays silence.
    std::fill(bytes + got, bytes + run, uint8_t{0x80});
    dac_.ticks_done += run;
    if (got > 0) {
      dma_bytes_ += got;
      xfer_.left -= static_cast<uint32_t>(got);
      if (xfer_.left == 0) end_block();
    }
    play(bytes, run);
  }
}

size_t SoundBlaster::fetch(uint8_t* bytes, size_t n) {
  // An auto-initialised channel goes on after its terminal count; one that masked itself or
  // was never ready gives nothing.
  size_t got = 0;
  while (got < n) {
    size_t moved = m_.dma().read_block(dma_, bytes + got, n - got);
    if (moved == 0) break;
    got += moved;
  }
  return got;
}

void SoundBlaster::render_to_now() {
  render_to(m_.now());
  flush_audio();
}

void SoundBlaster::play(const uint8_t* bytes, size_t n) {
  if (!stereo_output()) {
    emit(bytes, n, false);
    return;
  }
  size_t i = 0;
  if (dac_.half && n > 0) {
    const uint8_t pair[2] = {dac_.held, bytes[0]};  // first byte of the pair on the right
    emit(pair, 1, true);
    dac_.half = false;
    i = 1;
  }
  size_t pairs = (n - i) / 2;
  emit(bytes + i, pairs, true);
  i += 2 * pairs;
  if (i < n) {
    dac_.held = bytes[i];
    dac_.half = true;
  }
}

void SoundBlaster::end_block() {
  ++blocks_ended_;
  if (xfer_.auto_init) {
    xfer_.left = xfer_.length;
  } else {
    xfer_ = {};
  }
  if (!dsp_.irq_pending) {
    dsp_.irq_pending = true;
    m_.pic().raise(irq_);
  }
}

void SoundBlaster::emit(const uint8_t* bytes, size_t frames, bool stereo) {
  const int32_t gain_left = dsp_.speaker ? gain_left_ : 0;
  const int32_t gain_right = dsp_.speaker ? gain_right_ : 0;
  while (frames > 0) {
    size_t n = std::min(frames, static_cast<size_t>(kAudioFrames - audio_frames_));
    int16_t* out = &audio_[2 * audio_frames_];
    if (stereo) {
      dac_frames_stereo(bytes, n, gain_left, gain_right, out);
    } else {
      dac_frames_mono(bytes, n, gain_left, gain_right, out);
    }
    audio_frames_ += static_cast<int>(n);
    bytes += stereo ? 2 * n : n;
    frames -= n;
    if (audio_frames_ == kAudioFrames) flush_audio();
  }
}

void SoundBlaster::flush_audio() {
  if (audio_frames_ == 0) return;
  if (HostSink* host = m_.host()) {
    host->card_audio(AudioSource::kSoundBlaster, audio_, static_cast<size_t>(audio_frames_),
                     audio_rate_);
  }
  audio_frames_ = 0;
}

void SoundBlaster::rate_changed() {
  flush_audio();  // what was rendered so far goes out at the rate it was rendered at
  audio_rate_ = output_rate();
}

void SoundBlaster::on_event() {
  render_to(m_.now());
  flush_audio();
  arm_event();
}

void SoundBlaster::arm_event() {
  // The next chunk boundary, or the moment the block's last byte is due, if sooner.
  uint64_t next = dac_.ticks_done + kChunkBytes - 1;
  if (xfer_.active && !xfer_.paused) {
    next = std::min<uint64_t>(next, dac_.ticks_done + xfer_.left - 1);
  }
  m_.scheduler().arm(render_event_, dac_.clock.at(next));
}

}  // namespace plovika
