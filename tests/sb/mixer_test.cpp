// The software mixer on plain memory: rate-derived values, the mix block's layout, the volume
// table, the packed additions with their carries, stereo placement, sample ends and loops, and
// the ring with its overflow zone and lead.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "sound/sb/sb_mixer.h"

namespace plovika {
namespace {

struct FakeOutput : MixOutput {
  uint16_t position = 0;
  int reads = 0;
  int starts = 0;
  uint16_t ReadPlayPosition() override {
    ++reads;
    return position;
  }
  void StartTransfer() override { ++starts; }
};

TEST(MixRates, DerivedFromTheMixingRate) {
  struct Case {
    uint16_t rate;
    bool stereo;
    uint32_t step_constant;
    uint16_t bytes_per_tick, lead, ring_size;
  } cases[] = {
      {22222, false, 41236, 434, 1736, 6944},
      {22000, false, 41652, 429, 1716, 6864},
      {22000, true, 41652, 858, 3432, 6352},
  };
  for (const Case& c : cases) {
    MixRates r = derive_mix_rates(c.rate, c.stereo);
    EXPECT_EQ(r.step_constant, c.step_constant) << c.rate;
    EXPECT_EQ(r.bytes_per_tick, c.bytes_per_tick) << c.rate;
    EXPECT_EQ(r.lead, c.lead) << c.rate;
    EXPECT_EQ(r.ring_size, c.ring_size) << c.rate;
  }
  // The largest rates whose ring still fits the output area.
  EXPECT_LE(derive_mix_rates(26265, false).ring_size, kOutputAreaBytes);
  EXPECT_GT(derive_mix_rates(26266 + 50, false).ring_size, kOutputAreaBytes);
  EXPECT_LE(derive_mix_rates(27903, true).ring_size, kOutputAreaBytes);
}

TEST(MixBlock, OutputAreaNeverCrossesA64KPage) {
  EXPECT_EQ(place_mix_block(0x1000).output_offset, 0);  // 0x10000: page start
  EXPECT_EQ(place_mix_block(0x1000).table_offset, 8192);
  EXPECT_EQ(place_mix_block(0x1DFF).output_offset, 0);  // 0x1DFF0 mod 64K = 0xDFF0
  EXPECT_EQ(place_mix_block(0x1E00).output_offset, 16384);
  EXPECT_EQ(place_mix_block(0x1E00).table_offset, 0);
  for (uint32_t seg = 0x0800; seg < 0x9A00; ++seg) {
    MixBlockLayout l = place_mix_block(static_cast<uint16_t>(seg));
    uint32_t first = linear(static_cast<uint16_t>(seg), l.output_offset);
    ASSERT_EQ(first >> 16, (first + kOutputAreaBytes - 1) >> 16) << std::hex << seg;
  }
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Memory::Result r = m.memory().reserve(kMixBlockBytes / 16);
    ASSERT_EQ(r.error, kDosOk);
    e.song.mix_segment = r.segment;
    e.song.channel_count = 4;
    configure(false, 4);
  }

  void configure(bool stereo, int channels) {
    e.song.channel_count = static_cast<uint16_t>(channels);
    mx.stereo = stereo;
    MixBlockLayout l = place_mix_block(e.song.mix_segment);
    mx.ring_start = l.output_offset;
    mx.table_offset = l.table_offset;
    MixRates r = derive_mix_rates(22000, stereo);
    mx.bytes_per_tick = 16;  // small calls are easy to read
    mx.lead = r.lead;
    mx.ring_size = r.ring_size;
    mx.write_position = mx.ring_start;
    BuildVolumeTable(m.memory(), e.song.mix_segment, mx, channels);
    std::memset(block(), 0x55, kOutputAreaBytes);  // stale bytes must not show through
  }

  uint8_t* block() { return m.memory().at(e.song.mix_segment, 0); }
  int8_t entry(int row, int8_t sample) {
    return static_cast<int8_t>(block()[mx.table_offset + 256 * row + static_cast<uint8_t>(sample)]);
  }
  uint8_t ring_byte(int i) { return block()[mx.ring_start + i]; }

  uint16_t add_sample(const std::vector<int8_t>& bytes) {
    Memory::Result r = m.memory().reserve(static_cast<uint16_t>(bytes.size() / 16 + 1));
    EXPECT_EQ(r.error, kDosOk);
    std::memcpy(m.memory().at(r.segment, 0), bytes.data(), bytes.size());
    return r.segment;
  }
  // A channel playing `seg` from the start at one byte per output sample.
  ChannelState& play(int ch, uint16_t seg, uint16_t end, uint16_t step = 0x100,
                     uint8_t volume = 64) {
    ChannelState& c = e.channel[ch];
    c.sample = seg;
    c.position = 0;
    c.fraction = 0;
    c.step = step;
    c.output_volume = volume;
    c.end = end;
    c.loop_start = 0;
    c.loop_end = 0;
    return c;
  }

  Machine m;
  SbSequencer e{m};
  Mixer mx;
  FakeOutput out;
};

TEST_F(MixerTest, VolumeTableEntries) {
  struct Case {
    bool stereo;
    int channels;
    int volume;  // 1..64
    int8_t sample;
    int8_t entry;
  } cases[] = {
      {false, 4, 64, 127, 31}, {false, 4, 64, -128, -32}, {false, 4, 64, -64, -16},
      {false, 4, 64, -1, 0},   {false, 4, 1, 127, 0},     {false, 4, 1, -128, 0},
      {true, 4, 64, 127, 63},  {true, 4, 64, -128, -64},  {true, 4, 64, -1, 1},
      {false, 8, 64, 127, 15}, {false, 8, 64, -128, -16}, {true, 8, 64, -128, -32},
      {false, 4, 32, 100, 12}, {false, 4, 32, -100, -12},
  };
  for (const Case& c : cases) {
    configure(c.stereo, c.channels);
    EXPECT_EQ(entry(c.volume - 1, c.sample), c.entry)
        << "stereo " << c.stereo << " channels " << c.channels << " volume " << c.volume
        << " sample " << int{c.sample};
  }
}

TEST_F(MixerTest, EightChannelsHalveEveryEntry) {
  for (bool stereo : {false, true}) {
    configure(stereo, 4);
    std::vector<int8_t> four(kVolumeTableBytes);
    for (int i = 0; i < kVolumeTableBytes; ++i) four[i] = entry(i / 256, static_cast<int8_t>(i));
    configure(stereo, 8);
    for (int i = 0; i < kVolumeTableBytes; ++i) {
      ASSERT_EQ(entry(i / 256, static_cast<int8_t>(i)), four[i] >> 1) << stereo << " " << i;
    }
  }
}

TEST_F(MixerTest, MonoSumsWithTheirCarries) {
  struct Case {
    const char* what;
    int8_t sample;
    int channels;
    uint8_t first, second;  // the two bytes of every step
  } cases[] = {
      {"silent", 0, 4, 0x80, 0x80},
      {"four at 127", 127, 4, 0xFC, 0xFC},
      // Each of the three packed additions carries one out of the first byte into the second.
      {"four at -128", -128, 4, 0x00, 0x03},
      {"eight at 127", 127, 8, 0xF8, 0xF8},
      {"eight at -128", -128, 8, 0x00, 0x07},
  };
  for (const Case& c : cases) {
    configure(false, c.channels);
    uint16_t seg = add_sample(std::vector<int8_t>(64, c.sample));
    for (int ch = 0; ch < c.channels; ++ch) play(ch, seg, 64);
    MixTick(e, mx, out);
    for (int i = 0; i < 16; i += 2) {
      ASSERT_EQ(ring_byte(i), c.first) << c.what << " byte " << i;
      ASSERT_EQ(ring_byte(i + 1), c.second) << c.what << " byte " << i + 1;
    }
  }
}

TEST_F(MixerTest, SilentChannelsGiveSilence) {
  for (ChannelState& c : e.channel) c.sample = 0;
  MixTick(e, mx, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ring_byte(i), 0x80) << i;
}

TEST_F(MixerTest, VolumeZeroOrMasterZeroUsesRowZero) {
  uint16_t seg = add_sample(std::vector<int8_t>(64, 127));
  play(0, seg, 64, 0x100, 0);
  MixTick(e, mx, out);
  EXPECT_EQ(ring_byte(0), 0x80);
  play(0, seg, 64, 0x100, 64);
  SbSetVolume(mx, 0);
  MixTick(e, mx, out);
  EXPECT_EQ(ring_byte(16), 0x80);
  SbSetVolume(mx, 255);
  MixTick(e, mx, out);
  EXPECT_EQ(ring_byte(32), 0x80 + 31);
}

TEST(SbSetVolume, SquaresTheVolume) {
  Mixer mx;
  struct Case {
    uint8_t v, master;
  } cases[] = {{255, 255}, {128, 64}, {64, 16}, {16, 1}, {15, 0}, {0, 0}};
  for (const Case& c : cases) {
    SbSetVolume(mx, c.v);
    EXPECT_EQ(mx.master_volume, c.master) << int{c.v};
  }
}

TEST_F(MixerTest, StereoPlacesChannelsOnTheirSide) {
  configure(true, 4);
  uint16_t seg = add_sample(std::vector<int8_t>(64, 127));
  struct Case {
    int channel;
    bool second_byte;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
  for (const Case& c : cases) {
    for (ChannelState& ch : e.channel) ch.sample = 0;
    play(c.channel, seg, 64);
    mx.write_position = mx.ring_start;
    MixTick(e, mx, out);
    for (int frame = 0; frame < 4; ++frame) {
      uint8_t loud = 0x80 + 63;
      EXPECT_EQ(ring_byte(2 * frame), c.second_byte ? 0x80 : loud) << c.channel << " " << frame;
      EXPECT_EQ(ring_byte(2 * frame + 1), c.second_byte ? loud : 0x80) << c.channel << " " << frame;
    }
  }
}

TEST_F(MixerTest, StereoFramesKeepTheSampleOrder) {
  configure(true, 4);
  // Distinct values on each side, so the swap of the middle bytes shows.
  uint16_t left = add_sample({8, 16, 24, 32, 40, 48, 56, 64});
  uint16_t right = add_sample({-8, -16, -24, -32, -40, -48, -56, -64});
  play(0, left, 8);   // second byte of each frame
  play(1, right, 8);  // first byte
  e.channel[2].sample = e.channel[3].sample = 0;
  mx.bytes_per_tick = 16;
  MixTick(e, mx, out);
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(ring_byte(2 * f), 0x80 - 4 * (f + 1)) << f;
    EXPECT_EQ(ring_byte(2 * f + 1), 0x80 + 4 * (f + 1)) << f;
  }
}

TEST_F(MixerTest, SampleEndingMidCallIsSilentFromItsStep) {
  // Values 4 x i read back as i at full volume in mono.
  uint16_t seg = add_sample({4, 8, 12, 16, 20, 24, 28, 32});
  ChannelState& c = play(0, seg, 5);
  MixTick(e, mx, out);
  const uint8_t expected[16] = {0x81, 0x82, 0x83, 0x84, 0x80, 0x80, 0x80, 0x80,
                                0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ring_byte(i), expected[i]) << i;  // byte 4 is not played
  EXPECT_EQ(c.sample, 0);
}

TEST_F(MixerTest, LoopEndOnTheSecondByteTakesTheWholeStepFromTheLoop) {
  uint16_t seg = add_sample({4, 8, 12, 16, 20, 24, 28, 32});
  ChannelState& c = play(0, seg, 5);
  c.loop_start = 1;
  c.loop_end = 5;
  MixTick(e, mx, out);
  // Steps: (0,1) (2,3), then 4 and the end: the step starts again at the loop: (1,2) (3,4) ...
  const uint8_t expected[16] = {0x81, 0x82, 0x83, 0x84, 0x82, 0x83, 0x84, 0x85,
                                0x82, 0x83, 0x84, 0x85, 0x82, 0x83, 0x84, 0x85};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ring_byte(i), expected[i]) << i;
  EXPECT_EQ(c.sample, seg);
  EXPECT_EQ(c.end, 5);
  EXPECT_EQ(c.position, 5);
}

TEST_F(MixerTest, LoopShorterThanTheStepStillAdvances) {
  // Values 4 x i read back as i at full volume in mono. A step whose whole part is at least
  // the loop's length can never take both bytes of a step from the loop: such wraps keep the
  // byte already taken. Steps just under the loop's length still start the step again.
  struct Case {
    const char* what;
    uint16_t loop_start, loop_end, step;
    uint8_t fraction;
    uint8_t expected[8];
  } cases[] = {
      {"step equal to the loop", 0, 8, 0x800, 0, {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81}},
      {"step twice the loop", 2, 4, 0x480, 0, {0x81, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83, 0x83}},
      {"one byte loop", 3, 4, 0x100, 0, {0x81, 0x82, 0x83, 0x84, 0x84, 0x84, 0x84, 0x84}},
      // The second step's first byte reaches the end: the step starts again at the loop.
      {"step under the loop", 2, 6, 0x380, 128, {0x81, 0x85, 0x83, 0x86, 0x83, 0x86, 0x83, 0x86}},
  };
  uint16_t seg = add_sample({4, 8, 12, 16, 20, 24, 28, 32});
  for (const Case& c : cases) {
    ChannelState& ch = play(0, seg, c.loop_end, c.step);
    ch.fraction = c.fraction;
    ch.loop_start = c.loop_start;
    ch.loop_end = c.loop_end;
    for (int i = 1; i < 4; ++i) e.channel[i].sample = 0;
    mx.write_position = mx.ring_start;
    mx.bytes_per_tick = 8;
    MixTick(e, mx, out);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ring_byte(i), c.expected[i]) << c.what << " byte " << i;
    EXPECT_EQ(ch.sample, seg) << c.what;
  }
}

TEST_F(MixerTest, StepZeroAndPositionWrap) {
  std::vector<int8_t> bytes(65536, 0);
  bytes[7] = 40;
  bytes[65535] = 8;
  bytes[0] = 4;
  bytes[1] = 12;
  uint16_t seg = add_sample(bytes);
  ChannelState& c = play(0, seg, 0xFFFF);
  c.position = 7;
  c.step = 0;  // repeats one byte
  c.fraction = 200;
  MixTick(e, mx, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ring_byte(i), 0x80 + 10) << i;
  EXPECT_EQ(c.position, 7);
  EXPECT_EQ(c.fraction, 200);

  // Step 1.5 from 65,534 with a fraction of 128: the position passes 65,535 and wraps to 0.
  c.position = 65534;
  c.fraction = 128;
  c.step = 0x180;
  c.end = 0xFFFF;
  c.loop_end = 0;
  mx.write_position = mx.ring_start;
  mx.bytes_per_tick = 2;
  MixTick(e, mx, out);
  EXPECT_EQ(c.position, 1);  // 65534.5 -> 65536 = 0 -> 1.5
  EXPECT_EQ(c.fraction, 128);
}

TEST_F(MixerTest, FractionCarriesIntoThePosition) {
  uint16_t seg = add_sample({4, 8, 12, 16, 20, 24, 28, 32});
  ChannelState& c = play(0, seg, 8, 0x0080);  // half a byte per output sample
  mx.bytes_per_tick = 8;
  MixTick(e, mx, out);
  const uint8_t expected[8] = {0x81, 0x81, 0x82, 0x82, 0x83, 0x83, 0x84, 0x84};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ring_byte(i), expected[i]) << i;
  EXPECT_EQ(c.position, 4);
  EXPECT_EQ(c.fraction, 0);
}

TEST_F(MixerTest, StatesZeroAndOneWriteATickInWholeSteps) {
  configure(true, 4);
  mx.bytes_per_tick = 858;  // stereo, 22,000 Hz: 214 whole steps of 4 bytes
  out.position = 1234;      // ignored before the card runs
  MixTick(e, mx, out);
  EXPECT_EQ(mx.write_position, mx.ring_start + 856);
  EXPECT_EQ(out.reads, 0);
  EXPECT_EQ(out.starts, 0);
  e.player_state = kPlayerStarted;
  MixTick(e, mx, out);
  EXPECT_EQ(mx.write_position, mx.ring_start + 2 * 856);
  EXPECT_EQ(e.player_state, kPlayerRunning);
  EXPECT_EQ(out.starts, 1);
  EXPECT_EQ(out.reads, 0);
}

TEST_F(MixerTest, RunningFollowsThePlayPosition) {
  e.player_state = kPlayerRunning;
  mx.write_position = static_cast<uint16_t>(mx.ring_start + 4 * 429);  // one lead written
  out.position = 430;  // the card played 430 bytes since the start
  MixTick(e, mx, out);
  EXPECT_EQ(mx.write_position, mx.ring_start + 430 + mx.lead);
  EXPECT_EQ(out.reads, 1);
}

TEST_F(MixerTest, NothingToDoAtTheLead) {
  e.player_state = kPlayerRunning;
  uint16_t seg = add_sample(std::vector<int8_t>(64, 100));
  ChannelState& c = play(0, seg, 64);
  mx.write_position = static_cast<uint16_t>(mx.ring_start + 100);
  out.position = static_cast<uint16_t>(100 + mx.ring_size - mx.lead);  // play + lead = write
  std::vector<uint8_t> before(block(), block() + kMixBlockBytes);
  ChannelState channel_before = c;
  MixTick(e, mx, out);
  EXPECT_EQ(mx.write_position, mx.ring_start + 100);
  EXPECT_EQ(std::memcmp(before.data(), block(), kMixBlockBytes), 0);
  EXPECT_EQ(c.position, channel_before.position);
  EXPECT_EQ(c.sample, seg);
}

TEST_F(MixerTest, RingWrapCopiesTheOverflowToTheStart) {
  uint16_t seg = add_sample({4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64});
  play(0, seg, 16);
  mx.write_position = static_cast<uint16_t>(mx.ring_start + mx.ring_size - 6);
  mx.bytes_per_tick = 16;
  MixTick(e, mx, out);
  EXPECT_EQ(mx.write_position, mx.ring_start + 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ring_byte(i), 0x80 + 7 + i) << i;  // bytes 6..15 of the call, behind the ring
    EXPECT_EQ(ring_byte(mx.ring_size + i), 0x80 + 7 + i) << i;
  }
  EXPECT_EQ(ring_byte(mx.ring_size - 1), 0x80 + 6);
}

TEST_F(MixerTest, OvertakenWriterIsBoundedByTheOutputArea) {
  e.player_state = kPlayerRunning;
  // The card has passed the write position: nearly a whole ring is due, but only the rest of
  // the 8,192-byte area may be written in one call.
  mx.write_position = static_cast<uint16_t>(mx.ring_start + 6000);
  out.position = static_cast<uint16_t>(6000 - mx.lead - 2);  // target just behind the writer
  MixTick(e, mx, out);
  EXPECT_EQ(mx.write_position, mx.ring_start + kOutputAreaBytes - mx.ring_size);
}

TEST_F(MixerTest, SongEndedSilencesEveryChannel) {
  uint16_t seg = add_sample(std::vector<int8_t>(64, 100));
  for (int ch = 0; ch < kMaxChannels; ++ch) play(ch, seg, 64);
  e.player_state = kPlayerSongEnded;
  out.position = static_cast<uint16_t>(16 + mx.ring_size - mx.lead);  // 16 bytes due
  MixTick(e, mx, out);
  for (const ChannelState& c : e.channel) EXPECT_EQ(c.sample, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ring_byte(i), 0x80) << i;
}

}  // namespace
}  // namespace plovika
