// Builds small modules for tests in a few lines of cells and writes them where the machine's
// DOS file services find them.
//
//   ModuleWriter w;                       // "M.K.", 4 channels, one pattern, song length 1
//   w.sample(1) = {.words = 100, .volume = 40};
//   w.cell(0, 0, 0) = {428, 1, 0xC, 0x20};  // pattern 0, row 0, channel 0: period, sample, C20
//   TempModule file(w);                   // a temp folder holding SONG.MOD
//   Machine m(file.config());
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/module_layout.h"
#include "platform/machine.h"

namespace plovika::test {

struct Cell {
  uint16_t period = 0;
  uint8_t sample = 0;
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

struct SampleSpec {
  uint32_t words = 0;  // length in 16-bit words, as in the header
  uint8_t finetune = 0;
  uint8_t volume = 64;
  uint16_t loop_start_words = 0;
  uint16_t loop_length_words = 0;
  // Data bytes; empty gives a ramp (byte i = i), so positions can be read off the data.
  std::vector<uint8_t> data = {};
};

class ModuleWriter {
 public:
  explicit ModuleWriter(const char* tag = formats::kFourChannelTag, int channels = 4)
      : tag_(tag), channels_(channels) {
    patterns_.resize(1);
  }

  int channels() const { return channels_; }
  uint8_t song_length = 1;
  uint8_t restart = 0;
  uint8_t orders[formats::kOrderEntries] = {};

  SampleSpec& sample(int number) { return samples_[number - 1]; }
  // Grows the pattern list as needed.
  Cell& cell(int pattern, int row, int channel) {
    if (pattern >= static_cast<int>(patterns_.size())) patterns_.resize(pattern + 1);
    return patterns_[pattern][row * kMaxChannels + channel];
  }
  // The patterns written to the file (normally the largest order entry + 1).
  void set_pattern_count(int n) { patterns_.resize(n); }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(formats::kModuleTitleBytes, 'T');
    for (const SampleSpec& s : samples_) {
      out.insert(out.end(), formats::kSampleNameBytes, 'n');
      Be16(out, s.words);
      out.push_back(s.finetune);
      out.push_back(s.volume);
      Be16(out, s.loop_start_words);
      Be16(out, s.loop_length_words);
    }
    out.push_back(song_length);
    out.push_back(restart);
    out.insert(out.end(), std::begin(orders), std::end(orders));
    out.insert(out.end(), tag_.begin(), tag_.end());
    for (const auto& p : patterns_) {
      for (int row = 0; row < formats::kPatternRows; ++row) {
        for (int k = 0; k < channels_; ++k) {
          const Cell& c = p[row * kMaxChannels + k];
          auto cell = formats::EncodeCell({c.period, c.sample, c.effect, c.parameter});
          out.insert(out.end(), cell.begin(), cell.end());
        }
      }
    }
    for (const SampleSpec& s : samples_) {
      for (uint32_t i = 0; i < 2 * s.words; ++i) {
        out.push_back(i < s.data.size() ? s.data[i] : static_cast<uint8_t>(i));
      }
    }
    return out;
  }

 private:
  static void Be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }

  // Room for the widest format; only the first channels_ of each row are written.
  static constexpr int kMaxChannels = 8;

  std::string tag_;
  int channels_;
  SampleSpec samples_[formats::kModuleSamples];
  std::vector<std::array<Cell, formats::kPatternRows * kMaxChannels>> patterns_;
};

// A temporary folder with one file in it, removed again at the end of the test.
class TempModule {
 public:
  explicit TempModule(const ModuleWriter& w, const char* name = "SONG.MOD")
      : TempModule(w.Bytes(), name) {}
  TempModule(const std::vector<uint8_t>& bytes, const char* name = "SONG.MOD") : name_(name) {
    char pattern[] = "/tmp/plovika-module-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::FILE* f = std::fopen((dir_ + "/" + name_).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    size_ = static_cast<int32_t>(bytes.size());
  }
  ~TempModule() { std::filesystem::remove_all(dir_); }
  TempModule(const TempModule&) = delete;
  TempModule& operator=(const TempModule&) = delete;

  MachineConfig config() const {
    MachineConfig c;
    c.directory = dir_;
    return c;
  }
  const std::string& name() const { return name_; }
  const std::string& dir() const { return dir_; }
  // The offset from the file's end at which the module begins.
  int32_t offset() const { return -size_; }

 private:
  std::string dir_;
  std::string name_;
  int32_t size_ = 0;
};

}  // namespace plovika::test
