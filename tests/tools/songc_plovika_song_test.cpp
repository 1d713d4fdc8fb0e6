// The intro's own song, as the build compiled it: a valid module of exactly the size the data
// tail carries, that the engine loads from the end of a larger file and plays for more than two
// minutes with all four channels before it comes round to its start again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "fixtures/module_writer.h"
#include "platform/machine.h"
#include "sound/sb/sb_load.h"
#include "sound/sb/sb_sequencer.h"
#include "sound/sb/sb_song_view.h"
#include "sound/tables.h"

namespace plovika {
namespace {

constexpr size_t kModuleBytes = 99304;

std::vector<uint8_t> compiled_song() {
  std::ifstream in(PLOVIKA_BINARY_DIR "/assets/plovika.mod", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int be16(const std::vector<uint8_t>& b, size_t at) { return b[at] << 8 | b[at + 1]; }

struct Sample {
  int length, volume, loop_start, loop_length;
  size_t data;
};

std::array<Sample, 31> sample_headers(const std::vector<uint8_t>& b, int patterns) {
  std::array<Sample, 31> s{};
  size_t data = 1084 + static_cast<size_t>(patterns) * 1024;
  for (int k = 0; k < 31; ++k) {
    size_t h = 20 + 30 * static_cast<size_t>(k);
    s[k] = {2 * be16(b, h + 22), b[h + 25], 2 * be16(b, h + 26), 2 * be16(b, h + 28), data};
    data += static_cast<size_t>(s[k].length);
  }
  return s;
}

TEST(songcPlovikaSong, IsAValidModuleOfExactlyItsSize) {
  std::vector<uint8_t> b = compiled_song();
  ASSERT_EQ(b.size(), kModuleBytes) << "build the plovika_song target first";
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  int length = b[950];
  EXPECT_GT(length, 0);
  int patterns = *std::max_element(b.begin() + 952, b.begin() + 952 + 128) + 1;
  std::array<Sample, 31> samples = sample_headers(b, patterns);
  EXPECT_EQ(samples[30].data + static_cast<size_t>(samples[30].length), kModuleBytes);
  for (const Sample& s : samples) {
    EXPECT_LE(s.volume, 64);
    if (s.loop_length <= 2) continue;
    EXPECT_LE(s.loop_start + s.loop_length, s.length);
    // The loop's end runs into its start as smoothly as the wave runs anywhere in the loop.
    auto at = [&](int i) { return static_cast<int8_t>(b[s.data + static_cast<size_t>(i)]); };
    int largest = 0;
    for (int i = s.loop_start + 1; i < s.loop_start + s.loop_length; ++i) {
      largest = std::max(largest, std::abs(at(i) - at(i - 1)));
    }
    int join = std::abs(at(s.loop_start) - at(s.loop_start + s.loop_length - 1));
    EXPECT_LE(join, largest) << "sample at " << s.data;
  }
  // Every cell: a period of the table within the slide range, a sample with data, a volume
  // effect of at most 64.
  for (int p = 0; p < patterns; ++p) {
    for (int cell = 0; cell < 256; ++cell) {
      size_t at = 1084 + 1024 * static_cast<size_t>(p) + 4 * static_cast<size_t>(cell);
      int period = (b[at] & 15) << 8 | b[at + 1];
      int sample = (b[at] & 0xF0) | b[at + 2] >> 4;
      int effect = b[at + 2] & 15, parameter = b[at + 3];
      if (period) {
        EXPECT_TRUE(std::find(PeriodTable.begin(), PeriodTable.begin() + 36, period) !=
                    PeriodTable.begin() + 36)
            << "pattern " << p << " cell " << cell << " period " << period;
      }
      if (sample) {
        EXPECT_GT(samples[sample - 1].length, 0) << "pattern " << p << " cell " << cell;
      }
      if (effect == 12) {
        EXPECT_LE(parameter, 64);
      }
      if (effect == 11) {
        EXPECT_LT(parameter, length);
      }
    }
  }
}

TEST(songcPlovikaSong, PlaysOnTheEngineForMoreThanTwoMinutesAndComesRound) {
  std::vector<uint8_t> song = compiled_song();
  ASSERT_EQ(song.size(), kModuleBytes);
  // Like the intro: the module is the last part of a larger file.
  std::vector<uint8_t> file = song;
  file.insert(file.begin(), 4096, 0x90);
  test::TempModule exe(file, "PLOVIKA.EXE");
  Machine machine(exe.config());
  SbSequencer engine(machine);
  ASSERT_TRUE(SbLoad(engine, "plovika.exe", -static_cast<int32_t>(kModuleBytes)));
  EXPECT_EQ(engine.song.channel_count, 4);
  EXPECT_EQ(engine.song.song_length, song[950]);

  // Per order position and channel: ticks on which the channel was heard.
  std::vector<std::array<int, 4>> heard(engine.song.song_length);
  uint64_t clock_interrupts = 0;
  std::ostringstream trace;
  trace_first_pass(engine, trace, 22222, 100000, [&] {
    clock_interrupts += engine.state.tick_divisor;
    for (int k = 0; k < 4; ++k) {
      const ChannelState& c = engine.channel[k];
      if (c.sample != 0 && c.output_volume > 0) ++heard[engine.report.order][k];
    }
  });
  // The pass ended because play came back to the first row.
  EXPECT_EQ(engine.report.order, 0);
  EXPECT_EQ(engine.report.row, 0);
  double seconds = static_cast<double>(clock_interrupts) / 1024;
  EXPECT_GE(seconds, 120);
  EXPECT_LE(seconds, 180);
  std::array<int, 4> positions_heard{};
  for (size_t pos = 0; pos < heard.size(); ++pos) {
    int channels = 0;
    for (int k = 0; k < 4; ++k) {
      channels += heard[pos][k] > 0;
      positions_heard[k] += heard[pos][k] > 0;
    }
    EXPECT_GE(channels, 2) << "position " << pos;
  }
  // Each channel is heard through most of the song.
  for (int k = 0; k < 4; ++k) {
    EXPECT_GE(positions_heard[k], static_cast<int>(heard.size()) * 3 / 4) << "channel " << k;
  }
  SbRelease(engine);
}

// The 16-bit PCM of a WAV file, channels interleaved, and its rate and channel count.
struct Wav {
  std::vector<int16_t> pcm;
  int rate = 0, channels = 0;
};

Wav read_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Wav w;
  auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24; };
  for (size_t at = 12; at + 8 <= b.size();) {
    size_t size = static_cast<size_t>(u32(at + 4));
    if (std::memcmp(&b[at], "fmt ", 4) == 0) {
      w.channels = b[at + 10];
      w.rate = u32(at + 12);
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      w.pcm.resize(std::min(size, b.size() - at - 8) / 2);
      std::memcpy(w.pcm.data(), &b[at + 8], w.pcm.size() * 2);
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

TEST(songcPlovikaSong, RendersOnBothSoundBlastersLoudWithoutGaps) {
  std::string module = PLOVIKA_BINARY_DIR "/assets/plovika.mod";
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("plovika-songc-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (std::string card : {"sb", "sbpro"}) {
    std::string wav = (dir / (card + ".wav")).string();
    std::string command = PLOVIKA_BINARY_DIR "/app/plovika-play/plovika-play " + module +
                          " --card " + card + " --wav " + wav + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Wav w = read_wav(wav);
    ASSERT_GT(w.rate, 0);
    size_t frames = w.pcm.size() / static_cast<size_t>(w.channels);
    double seconds = static_cast<double>(frames) / w.rate;
    EXPECT_GT(seconds, 140) << card;
    EXPECT_LT(seconds, 160) << card;
    // Every tenth of a second has music in it: no window of the mix falls below -40 dBFS.
    size_t window = static_cast<size_t>(w.rate) / 10;
    double quietest = 1, sum = 0;
    int peak = 0;
    for (size_t start = 0; start + window <= frames; start += window) {
      double energy = 0;
      for (size_t f = start; f < start + window; ++f) {
        double mono = 0;
        for (int k = 0; k < w.channels; ++k) {
          int v = w.pcm[f * static_cast<size_t>(w.channels) + static_cast<size_t>(k)];
          peak = std::max(peak, std::abs(v));
          mono += v / 32768.0 / w.channels;
        }
        energy += mono * mono;
      }
      quietest = std::min(quietest, std::sqrt(energy / static_cast<double>(window)));
      sum += energy;
    }
    EXPECT_GT(quietest, 0.01) << card;
    // Loud: peaks within 6 dB of full scale and an average above -20 dBFS, yet never clipped.
    EXPECT_GT(peak, 16384) << card;
    EXPECT_LT(peak, 32767) << card;
    EXPECT_GT(std::sqrt(sum / static_cast<double>(frames)), 0.1) << card;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plovika
