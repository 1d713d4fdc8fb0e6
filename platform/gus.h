// The emulated gus card: 32 hardware voices playing 8-bit signed samples from
// 1 MiB of card memory, with logarithmic volume, volume ramps, pan and linear interpolation,
// card memory reached by programmed I/O or by DMA upload from the host, and the board's
// mix control and IRQ/DMA latches.
//
// Ports from the base 2x0: 2x0 mix control (write), 2x6 IRQ status, 2xB IRQ/DMA latch, 2xF
// register control; 3x2 voice select, 3x3 register select, 3x4 data low (a byte write only
// latches it; a 16-bit OUT writes the whole word), 3x5 data high (commits; 8-bit registers
// take their value here), 3x7 card memory byte. Voice registers read back at number | 80h.
//
// The chip updates its N active voices (14 to 32) 617,400 / N times a second: each update
// outputs every voice's interpolated sample at its volume and pan, then steps its position and
// its volume ramp while they run. A stopped voice stays where it is and goes on sounding the
// sample there at its volume (a one-shot sample's end holds until the volume comes down). The
// card renders "up to now" at the top of every access to its ports and at its own events, and
// sends stereo 16-bit PCM at the update rate to the host.
//
// Output levels: the amplitude of level L (0..4095) is 1.002709201^-(4095 - L), silence at 0.
// Pan follows a constant-power law over the 15 steps, left = cos(p / 15 x 90 degrees) and
// right = sin(...), so 0 and 15 reach one side only. A voice at full level fully on one side
// swings that side by 128 per unit of sample byte (at most -16384..16256): a four-channel song
// peaks near half of full scale, leaving room for eight channels before the sum clips.
//
// DMA upload pulls units from the channel chosen by the DMA latch (when mix control bit 3
// enables the latches) at the card's DMA rate, 650,000 / (1 + divisor) bytes a second, until
// the host controller reaches terminal count. At power-on the latches hold the configured
// channel and IRQ and the latches are enabled, as the card's set-up program leaves them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gus_registers.h"
#include "platform/scheduler.h"
#include "platform/time.h"
#include "platform/zeroed_bytes.h"

namespace plovika {

class Machine;

// One voice's registers as the chip keeps them. Addresses are the 20-bit card address shifted
// left by 9 over the 9-bit fraction, exactly the bits of the high and low register pair.
struct GusVoice {
  uint8_t control = 1;       // 00h: bit 0 stopped, 1 stop, 3 loop, 4 bidirectional, 6 down
  uint16_t frequency = 0;    // 01h: bits 15-1 the step in 1/512 sample
  uint32_t start = 0;        // 02h/03h
  uint32_t end = 0;          // 04h/05h
  uint32_t position = 0;     // 0Ah/0Bh
  uint8_t ramp_rate = 0;     // 06h: bits 5-0 increment, 7-6 divider (8 to that power)
  uint8_t ramp_start = 0;    // 07h
  uint8_t ramp_end = 0;      // 08h
  uint32_t level = 0;        // 09h: the 12-bit level, in 1/512 steps
  uint8_t pan = 7;           // 0Ch
  uint8_t ramp_control = 1;  // 0Dh: bit 0 stopped, 1 stop, 3 loop, 4 bidirectional, 6 down
};

class Gus {
 public:
  static constexpr char kName[] = "gus card";
  static constexpr int kVoices = 32;
  static constexpr uint32_t kMemorySize = 1u << 20;
  static constexpr uint32_t kVoiceClock = kGusVoiceClock;
  static constexpr int kBlockFrames = 256;  // updates rendered at a time

  Gus(Machine& m, uint16_t port, uint8_t dma, uint8_t irq);
  ~Gus();
  Gus(const Gus&) = delete;
  Gus& operator=(const Gus&) = delete;

  uint16_t port() const { return base_; }

  // Renders the output up to the present moment and hands it to the host.
  void render_to_now();

  // --- inspection, for tests and tools ---
  // The host's rate in frames per second: the update rate, rounded down.
  uint32_t output_rate() const { return kVoiceClock / static_cast<uint32_t>(active_); }
  uint64_t updates_done() const { return updates_done_total_; }
  uint8_t peek(uint32_t address) const { return address < kMemorySize ? memory_[address] : 0; }
  // A voice's registers as rendered so far: a watcher's look that takes no bus time.
  const GusVoice& voice(int n) const { return voice_[n & (kVoices - 1)]; }
  // Whether the voice's wave runs: neither stopped by the chip nor told to stop.
  static bool runs(const GusVoice& v) { return !(v.control & (kGusStopped | kGusStop)); }

 private:
  static constexpr int kChunkFrames = 256;  // updates between the card's own events
  static constexpr int kAudioFrames = 512;
  static constexpr size_t kTransferBlock = 256;  // units taken from the controller at a time

  struct Transfer {
    bool running = false;
    int channel = 0;
    uint32_t address = 0;           // the next card address
    bool bank_wrap = false;         // 16-bit channel: the address stays inside its 256 KiB bank
    uint8_t invert = 0;             // xor for each byte (bit 7 inverts the samples' top bit)
    bool invert_high_only = false;  // 16-bit data: only every second byte
    RateClock clock;
    uint64_t units_done = 0;
  };

  // --- ports ---
  uint8_t read_port(uint16_t port);
  void write_port(uint16_t port, uint8_t value);
  void write_port16(uint16_t port, uint16_t value);
  void write_mix_control(uint8_t value);
  void write_latch(uint8_t value);
  uint8_t read_data_low();
  uint8_t read_data_high();
  uint8_t read_memory_byte() const;
  void write_memory_byte(uint8_t value);

  // --- registers ---
  void write_register(uint16_t value);
  void write_voice_register(GusVoice& v, uint8_t reg, uint16_t value);
  void write_global_register(uint8_t reg, uint16_t value);
  uint16_t read_register();
  uint16_t read_voice_register(const GusVoice& v, uint8_t reg) const;
  uint16_t read_global_register(uint8_t reg);
  void write_reset(uint8_t value);
  void reset_voices();
  void set_active_voices(uint8_t value);
  uint32_t memory_address() const;

  // --- DMA upload ---
  void write_dma_control(uint8_t value);
  void start_transfer();
  void stop_transfer();
  int latched_dma_channel() const;
  int latched_irq_line() const;
  void transfer_to(Time t);
  void store_transferred(const uint8_t* data, size_t bytes);
  void end_transfer();

  // --- voices and output ---
  void restart_clock();
  void render_to(Time t);
  void render_block(int frames);
  void sum_still_voices();
  void emit(const int32_t* mix, int frames);
  void flush_audio();
  void on_event();
  void arm_event();

  Machine& m_;
  const uint16_t base_;

  ZeroedBytes memory_;  // the card's memory, zero pages until written
  GusVoice voice_[kVoices];
  int active_ = 14;
  uint8_t voice_select_ = 0;
  uint8_t register_select_ = 0;
  uint8_t data_low_ = 0;          // latched by a byte write to 3x4
  uint8_t reset_ = 0;             // 4Ch: bit 0 run, 1 DAC enable, 2 IRQ enable
  uint8_t mix_control_ = 0x09;    // line in off, line out on, latches enabled
  bool latch_armed_ = false;      // the next 2xB write reaches the latch mix control selects
  uint8_t register_control_ = 0;  // 2xF: not 0 sends 2xB writes to the board's other registers
  uint8_t dma_latch_ = 0;
  uint8_t irq_latch_ = 0;
  uint16_t memory_low_ = 0;       // 43h
  uint8_t memory_high_ = 0;       // 44h
  uint8_t dma_control_ = 0;       // 41h as written
  uint16_t dma_address_ = 0;      // 42h
  uint8_t timer_control_ = 0;     // 45h
  uint8_t sampling_control_ = 0;  // 49h
  bool tc_pending_ = false;
  uint8_t irq_status_ = 0;  // 2x6
  Transfer xfer_;

  RateClock clock_;            // voice updates
  uint64_t updates_done_ = 0;  // updates at clock_.at(k) for k < updates_done_ are rendered
  Time next_update_at_ = 0;    // clock_.at(updates_done_), or earlier until first worked out
  uint64_t updates_done_total_ = 0;
  // What the voices that stand still add to every update, and whether that has to be summed
  // again.
  int32_t still_left_ = 0, still_right_ = 0;
  uint32_t moving_ = 0;  // the active voices that do not stand still, bit n for voice n
  bool still_changed_ = true;

  int16_t audio_[kAudioFrames * 2] = {};
  int audio_frames_ = 0;
  uint32_t audio_rate_ = 0;

  Event render_event_;
};

}  // namespace plovika
