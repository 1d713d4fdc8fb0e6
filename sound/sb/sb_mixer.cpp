#include "sound/sb/sb_mixer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/machine.h"
#include "platform/memory.h"
#include "sound/tables.h"

namespace plovika {

namespace {

constexpr uint32_t kAddressMask = Memory::kSize - 1;

// Stereo: channels 0, 3, 4 and 7 go to the second byte of each frame, the others to the first.
bool second_byte_of_frame(int channel) {
  return channel == 0 || channel == 3 || channel == 4 || channel == 7;
}

// One 16-bit store or addition at `out`, low byte first. A carry out of the low byte runs into
// the high byte: the price of mixing two samples with one addition, at most one step of the
// output scale per adding channel.
inline void mix_word(uint8_t* out, uint16_t word, bool store, uint16_t flip) {
  uint16_t w = store ? word : static_cast<uint16_t>((out[0] | out[1] << 8) + word);
  w ^= flip;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &w, 2);  // the two bytes in one store, in the order they go
  } else {
    out[0] = static_cast<uint8_t>(w);
    out[1] = static_cast<uint8_t>(w >> 8);
  }
}

// `n` bytes at `out` exclusive-ored with `x`, eight at a time.
void xor_bytes(uint8_t* out, size_t n, uint8_t x) {
  const uint64_t wide = 0x0101010101010101u * x;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, out + i, 8);
    w ^= wide;
    std::memcpy(out + i, &w, 8);
  }
  for (; i < n; ++i) out[i] ^= x;
}

// Zeros in the first two bytes of each of `n` blocks of four at `out`, the other two kept:
// two blocks at a time as one 8-byte word, while that word ends inside the pass (it reaches
// two bytes into the block after the pair, which may be the pass's last).
void zero_first_halves(uint8_t* out, int n) {
  const uint64_t keep = std::endian::native == std::endian::little ? 0xFFFF0000FFFF0000u
                                                                   : 0x0000FFFF0000FFFFu;
  int i = 0;
  for (; i + 2 < n; i += 2) {
    uint64_t w;
    std::memcpy(&w, out + 4 * i, 8);
    w &= keep;
    std::memcpy(out + 4 * i, &w, 8);
  }
  for (; i < n; ++i) mix_word(out + 4 * i, 0, true, 0);
}

// A silent channel from step `from` on: a storing channel writes zeros, an adding one adds
// nothing. `flip` is the last mono channel's conversion to unsigned, which still applies:
// 0 or 8080h, a word of two equal bytes, so in mono the steps make one run of bytes.
void render_silence(uint8_t* out, int from, int steps, int stride, bool store, uint16_t flip) {
  if (from >= steps || (!store && flip == 0)) return;
  const auto bytes = static_cast<size_t>(2 * (steps - from));
  const auto flip_byte = static_cast<uint8_t>(flip);
  if (stride == 2 && store) {
    std::memset(out + 2 * from, flip_byte, bytes);
  } else if (stride == 2) {
    xor_bytes(out + 2 * from, bytes, flip_byte);
  } else if (store && flip == 0) {
    zero_first_halves(out + 4 * from, steps - from);
  } else {
    for (int i = from; i < steps; ++i) mix_word(out + i * stride, 0, store, flip);
  }
}

struct Pass {
  uint8_t* out;  // the channel's two bytes of the first step
  int steps;
  int stride;     // 2 in mono, 4 in stereo
  bool store;     // the first channel of its bytes: stores instead of adding
  uint16_t flip;  // 0x8080 on the last channel in mono: turns the sum into unsigned bytes
};

// Where a channel reads its sample: the position in 8.8 fixed point, as the player keeps it in
// `position` and `fraction`, and where the current pass ends.
struct Cursor {
  uint32_t at;  // position << 8 | fraction
  uint16_t end;
  uint16_t position() const { return static_cast<uint16_t>(at >> 8); }
};

// Whole steps from here whose two bytes all lie before the end: a byte moves the position on
// by at most the whole step plus one.
int steps_before_end(const Cursor& cur, uint8_t step_whole) {
  const uint16_t position = cur.position();
  if (position >= cur.end) return 0;
  return static_cast<int>(((cur.end - 1u - position) / (step_whole + 1u) + 1) / 2);
}

// The only conversion a pass makes: the last mono channel's, to unsigned bytes.
constexpr uint16_t kUnsignedFlip = 0x8080;

// `n` steps that need no look at the end of the pass: the common case, kept to the bare
// reads, look-ups and stores, with the choices of storing or adding and of flipping to
// unsigned made once per run.
template <bool kStore, int kStride, bool kFlip>
uint32_t render_run_as(uint32_t at, const uint8_t* sample, const int8_t* row, uint16_t step,
                       uint8_t* out, int n) {
  constexpr uint16_t flip = kFlip ? kUnsignedFlip : 0;
#pragma GCC unroll 2
  for (int i = 0; i < n; ++i) {
    const uint8_t b0 = sample[at >> 8];
    at += step;
    const uint8_t b1 = sample[at >> 8];
    at += step;
    auto word = static_cast<uint16_t>(static_cast<uint8_t>(row[b0]) |
                                      (static_cast<uint8_t>(row[b1]) << 8));
    mix_word(out + i * kStride, word, kStore, flip);
  }
  return at;
}

void render_run(Cursor& cur, const uint8_t* sample, const int8_t* row, uint16_t step, const Pass& p,
                uint8_t* out, int n) {
  using Run = uint32_t (*)(uint32_t, const uint8_t*, const int8_t*, uint16_t, uint8_t*, int);
  // Mono steps are two bytes apart, stereo ones four; only the last mono channel flips.
  static constexpr Run kRuns[2][2][2] = {
      {{render_run_as<false, 2, false>, render_run_as<false, 2, true>},
       {render_run_as<false, 4, false>, render_run_as<false, 4, true>}},
      {{render_run_as<true, 2, false>, render_run_as<true, 2, true>},
       {render_run_as<true, 4, false>, render_run_as<true, 4, true>}}};
  const uint32_t at = kRuns[p.store][p.stride == 4][p.flip != 0](cur.at, sample, row, step, out, n);
  cur.at = at & 0xFFFFFF;  // the 16-bit position wraps, as the player's register would
}

void render_channel(ChannelState& c, const uint8_t* ram, const int8_t* row, const Pass& p) {
  if (c.sample == 0) {
    render_silence(p.out, 0, p.steps, p.stride, p.store, p.flip);
    return;
  }
  const uint32_t base = linear(c.sample, 0);
  const auto step_whole = static_cast<uint8_t>(c.step >> 8);
  const auto step_fraction = static_cast<uint8_t>(c.step);
  // A loop whose start is not before its end would wrap forever; it counts as no loop.
  const bool loops = c.loop_end != 0 && c.loop_start < c.loop_end;
  // A step that starts again at the loop needs room for its first byte's advance. Where the
  // whole step is as long as the loop that never comes, so such wraps keep the byte taken.
  const bool restarts = loops && step_whole < c.loop_end - c.loop_start;
  // The 64 KiB window of the sample as one run of memory when it does not reach the end of
  // the address space, where the address wraps.
  const bool flat = base + 0x10000 <= Memory::kSize;
  Cursor cur{static_cast<uint32_t>(c.position) << 8 | c.fraction, c.end};
  int i = 0;
  bool finished = false;
  while (i < p.steps && !finished) {
    const int run = flat ? std::min(steps_before_end(cur, step_whole), p.steps - i) : 0;
    render_run(cur, ram + base, row, c.step, p, p.out + i * p.stride, run);
    i += run;
    if (i == p.steps) break;
    uint16_t position = cur.position();
    auto fraction = static_cast<uint8_t>(cur.at);
    uint8_t bytes[2];
    int k = 0;
    while (k < 2) {
      if (position >= cur.end) {
        if (!loops) {
          finished = true;  // the step in which the sample ends is silent as a whole
          break;
        }
        // Wrap: the overshoot is dropped, the fraction kept, and the step begins again, so
        // both of its bytes come from the loop.
        cur.end = c.loop_end;
        position = c.loop_start;
        if (restarts) k = 0;
        continue;
      }
      bytes[k++] = ram[(base + position) & kAddressMask];
      unsigned f = fraction + step_fraction;
      fraction = static_cast<uint8_t>(f);
      position = static_cast<uint16_t>(position + step_whole + (f >> 8));
    }
    cur.at = static_cast<uint32_t>(position) << 8 | fraction;
    if (finished) break;
    auto word = static_cast<uint16_t>(static_cast<uint8_t>(row[bytes[0]]) |
                                      static_cast<uint8_t>(row[bytes[1]]) << 8);
    mix_word(p.out + i * p.stride, word, p.store, p.flip);
    ++i;
  }
  if (finished) {
    c.sample = 0;
    render_silence(p.out, i, p.steps, p.stride, p.store, p.flip);
  }
  c.position = cur.position();
  c.fraction = static_cast<uint8_t>(cur.at);
  c.end = cur.end;
}

int channel_count(const SbSequencer& e) { return e.song.channel_count == 8 ? 8 : 4; }

// The row of the volume table channel `ch` plays through. A muted channel plays through a row
// of zeros, as the table's quietest row still rounds some bytes to 1 in stereo.
const int8_t* volume_row(const Mixer& mx, const int8_t* table, const ChannelState& c, int ch) {
  static constexpr int8_t kSilentRow[256] = {};
  if (mx.muted >> ch & 1) return kSilentRow;
  return table + 256 * std::min((c.output_volume * mx.master_volume) >> 8, 63);
}

// The number of bytes this call renders (step 2 of a tick's mix).
int mix_amount(SbSequencer& e, const Mixer& mx, MixOutput& out) {
  const int written = mx.write_position - mx.ring_start;
  int n = mx.bytes_per_tick;
  if (e.player_state >= kPlayerRunning) {
    int target = out.ReadPlayPosition() + mx.lead;
    if (target >= mx.ring_size) target -= mx.ring_size;
    n = target - written;
    if (n < 0) n += mx.ring_size;
  }
  // Never past the end of the output area, whatever the card reports.
  return std::clamp(n, 0, kOutputAreaBytes - written);
}

void render_mono(SbSequencer& e, const Mixer& mx, uint8_t* out, const int8_t* table, int steps) {
  const uint8_t* ram = e.m.memory().at(0u);
  const int channels = channel_count(e);
  for (int ch = 0; ch < channels; ++ch) {
    ChannelState& c = e.channel[ch];
    const int8_t* row = volume_row(mx, table, c, ch);
    Pass p{out, steps, 2, ch == 0, ch == channels - 1 ? kUnsignedFlip : uint16_t{0}};
    render_channel(c, ram, row, p);
  }
}

void render_stereo(SbSequencer& e, const Mixer& mx, uint8_t* out, const int8_t* table, int steps) {
  const uint8_t* ram = e.m.memory().at(0u);
  const int channels = channel_count(e);
  for (int ch = 0; ch < channels; ++ch) {
    ChannelState& c = e.channel[ch];
    const int8_t* row = volume_row(mx, table, c, ch);
    Pass p{out + (second_byte_of_frame(ch) ? 2 : 0), steps, 4, ch <= 1, 0};
    render_channel(c, ram, row, p);
  }
  // Unsigned bytes, and the blocks [a0 a1 b0 b1] become the frames (a0 b0) (a1 b1).
  // Done a block at a time, as a word: a0 a1 b0 b1 swaps its middle bytes, the same in
  // either byte order. In groups of a fixed size, which the compiler does in vector registers.
  auto frames = [out](int i) {
    uint32_t w;
    std::memcpy(&w, out + 4 * i, 4);
    w = (w & 0xFF0000FFu) | (w & 0x0000FF00u) << 8 | (w & 0x00FF0000u) >> 8;
    w ^= 0x80808080u;
    std::memcpy(out + 4 * i, &w, 4);
  };
  constexpr int kGroup = 8;
  int i = 0;
  for (; i + kGroup <= steps; i += kGroup) {
    for (int j = 0; j < kGroup; ++j) frames(i + j);
  }
  for (; i < steps; ++i) frames(i);
}

// The bytes written behind the ring go to its start (step 5 of a tick's mix).
void wrap_ring(uint8_t* block, Mixer& mx, uint32_t end) {
  const uint32_t ring_end = mx.ring_start + mx.ring_size;
  if (end < ring_end) {
    mx.write_position = static_cast<uint16_t>(end);
    return;
  }
  const uint32_t excess = end - ring_end;
  std::memmove(block + mx.ring_start, block + ring_end, excess);
  mx.write_position = static_cast<uint16_t>(mx.ring_start + excess);
}

}  // namespace

MixBlockLayout place_mix_block(uint16_t mix_segment) {
  if ((linear(mix_segment, 0) & 0xFFFF) < 0xE000) return {0, kOutputAreaBytes};
  return {2 * kOutputAreaBytes, 0};
}

MixRates derive_mix_rates(uint16_t rate, bool stereo) {
  const int s = stereo ? 1 : 0;
  auto bytes_per_tick = static_cast<uint16_t>(((static_cast<uint32_t>(rate) * 20) >> 10) << s);
  auto ring = static_cast<uint16_t>(stereo ? 8 * bytes_per_tick - 512 : 16 * bytes_per_tick);
  return {step_constant(rate), bytes_per_tick, static_cast<uint16_t>(4 * bytes_per_tick), ring};
}

void BuildVolumeTable(Memory& memory, uint16_t mix_segment, const Mixer& mx, int channels) {
  uint8_t* table = memory.at(mix_segment, mx.table_offset);
  for (int k = 0; k < 64; ++k) {
    for (int b = 0; b < 256; ++b) {
      int p = static_cast<int8_t>(b) * (k + 1);
      if (p < 0 && (p & 0xFF) != 0) p += 256;  // so that taking the high byte rounds to zero
      if (mx.stereo) p *= 2;
      int entry = static_cast<int8_t>(p >> 8);
      if (channels == 8) entry >>= 1;
      table[256 * k + b] = static_cast<uint8_t>(entry);
    }
  }
}

void MixTick(SbSequencer& e, Mixer& mx, MixOutput& out) {
  if (e.player_state == kPlayerSongEnded) {
    for (ChannelState& c : e.channel) c.sample = 0;
  }
  const int n = mix_amount(e, mx, out);
  const int steps = mx.stereo ? n / 4 : n / 2;
  if (steps == 0) return;
  uint8_t* block = e.m.memory().at(e.song.mix_segment, 0);
  uint8_t* dst = block + mx.write_position;
  const auto* table = reinterpret_cast<const int8_t*>(block + mx.table_offset);
  if (mx.stereo) {
    render_stereo(e, mx, dst, table, steps);
  } else {
    render_mono(e, mx, dst, table, steps);
  }
  wrap_ring(block, mx, mx.write_position + static_cast<uint32_t>(steps * (mx.stereo ? 4 : 2)));
  if (e.player_state == kPlayerStarted) {
    e.player_state = kPlayerRunning;
    out.StartTransfer();
  }
}

void SbSetVolume(Mixer& mx, uint8_t v) {
  mx.master_volume = static_cast<uint8_t>((v * (v + 1)) >> 8);
}

}  // namespace plovika
