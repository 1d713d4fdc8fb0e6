// The emulated Sound Blaster 2.0 (mono, DSP 2.01) and Sound Blaster Pro 2 (stereo, DSP 3.02,
// with its mixer chip): the DSP's reset, command and status ports, 8-bit DMA output at the
// time-constant rate with an interrupt at the end of each block, and the DAC that turns the
// bytes into PCM for the host.
//
// Ports from the base 2x0: 2x4/2x5 mixer index and data (Pro only), 2x6 reset, 2xA read data,
// 2xC command/data (read: bit 7 busy), 2xE read status (bit 7 data available; reading it
// acknowledges the 8-bit interrupt).
//
// The DAC ticks at 1,000,000 / (256 - time constant) bytes per second all the time the card is
// powered; on each tick it takes one byte from its DMA channel when a transfer runs (and the
// channel lets it), or plays silence. The card renders "up to now" at the top of every access
// to its ports and at its own events (every few dozen bytes and at each block's end), so a
// command lands on its exact byte and the DMA controller's address never lags far behind.
// In stereo the first byte of each pair goes to the RIGHT side, as on real Pro 2 cards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/scheduler.h"
#include "platform/sound_blaster_registers.h"
#include "platform/time.h"

namespace plovika {

class Machine;

class SoundBlaster {
 public:
  // Its name on the port bus.
  static constexpr char kName[] = "Sound Blaster";
  SoundBlaster(Machine& m, bool pro, uint16_t port, uint8_t irq, uint8_t dma);
  ~SoundBlaster();
  SoundBlaster(const SoundBlaster&) = delete;
  SoundBlaster& operator=(const SoundBlaster&) = delete;

  bool pro() const { return pro_; }
  uint16_t port() const { return base_; }

  // Renders the output up to the present moment and hands it to the host.
  void render_to_now();

  // --- inspection, for tests and tools ---
  // How often `b` reached the DSP as a command byte, and as any byte written to 2xC.
  uint32_t command_count(uint8_t b) const { return commands_seen_[b]; }
  uint32_t byte_count(uint8_t b) const { return bytes_seen_[b]; }
  uint8_t time_constant() const { return dsp_.time_constant; }
  bool speaker_on() const { return dsp_.speaker; }
  bool transfer_running() const { return xfer_.active && !xfer_.paused; }
  bool stereo_output() const {
    return pro_ && (mixer_.reg[sb_mixer_reg::kOutput] & kSbMixerStereo);
  }
  uint8_t mixer_register(uint8_t index) const { return mixer_.reg[index]; }
  uint64_t dma_bytes_played() const { return dma_bytes_; }
  uint64_t blocks_ended() const { return blocks_ended_; }
  // The host's output rate in frames per second: bytes per second, halved in stereo.
  uint32_t output_rate() const;

 private:
  static constexpr int kQueueSize = 16;
  // DAC ticks between the card's own events. The program never sees it (ports and the DMA
  // controller catch up first); the host gets its audio in pieces this long, and the rest up
  // to the last moment when a run ends. Fewer events leave more time for the program.
  static constexpr uint64_t kChunkBytes = 256;
  static constexpr int kAudioFrames = 512;
  static constexpr size_t kRunBytes = 256;  // DAC ticks rendered at a time

  struct Dsp {
    bool in_reset = false;
    uint8_t queue[kQueueSize] = {};  // bytes waiting at 2xA
    int queue_head = 0;
    int queue_count = 0;
    uint8_t last_read = 0xAA;
    uint8_t command = 0;  // awaiting arguments when args_left > 0
    int args_left = 0;
    uint8_t args[2] = {};
    int args_have = 0;
    uint8_t time_constant = 0xD3;  // power-on rate: 22,222 bytes per second
    uint32_t block_size = 0x800;   // set by 48h, counted in bytes (value + 1)
    bool speaker = false;
    bool irq_pending = false;
    Time busy_until = 0;
  };
  struct Transfer {
    bool active = false;
    bool paused = false;
    bool auto_init = false;
    bool high_speed = false;  // the DSP ignores writes until the block ends
    uint32_t length = 0;      // bytes per block
    uint32_t left = 0;        // bytes left in this block
  };
  struct Dac {
    RateClock clock;
    uint64_t ticks_done = 0;  // ticks at clock.at(k) for k < ticks_done have been played
    bool half = false;        // stereo: one byte of a pair is held in `held`
    uint8_t held = 0x80;
  };
  struct MixerChip {
    uint8_t index = 0;
    uint8_t reg[256] = {};
  };

  uint8_t read_port(uint16_t port);
  void write_port(uint16_t port, uint8_t value);
  Time stable_until(uint16_t port) const;

  void write_reset(uint8_t value);
  void write_dsp(uint8_t value);
  void begin_command(uint8_t command);
  void run_command();
  void start_transfer(uint32_t length, bool auto_init, bool high_speed);
  void push_data(uint8_t value);
  uint8_t pop_data();
  void become_ready();

  void reset_mixer();
  void write_mixer(uint8_t value);
  void update_gains();

  void set_rate(uint8_t time_constant);
  void render_to(Time t);
  size_t fetch(uint8_t* bytes, size_t n);
  void play(const uint8_t* bytes, size_t n);
  void end_block();
  // Frames to the host's buffer: a byte each in mono, a pair each (right first) in stereo.
  void emit(const uint8_t* bytes, size_t frames, bool stereo);
  void flush_audio();
  void rate_changed();
  void on_event();
  void arm_event();

  Machine& m_;
  const bool pro_;
  const uint16_t base_;
  const uint8_t irq_;
  const uint8_t dma_;

  Dsp dsp_;
  Transfer xfer_;
  Dac dac_;
  MixerChip mixer_;
  int32_t gain_left_ = 32768;  // Q15: master x voice, 0 dB = 32768
  int32_t gain_right_ = 32768;

  int16_t audio_[kAudioFrames * 2] = {};
  int audio_frames_ = 0;
  uint32_t audio_rate_ = 0;

  Event ready_event_;
  Event render_event_;

  uint32_t commands_seen_[256] = {};
  uint32_t bytes_seen_[256] = {};
  uint64_t dma_bytes_ = 0;
  uint64_t blocks_ended_ = 0;
};

}  // namespace plovika
