// The song as its text source describes it: title, samples with their synthesis parameters,
// patterns in tracker notation and the order list. The parser fills it, the module builder
// checks it and turns it into an "M.K." module.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/module_layout.h"

namespace plovika::songc {

constexpr int kChannels = 4;
constexpr int kRows = formats::kPatternRows;
constexpr int kMaxSamples = formats::kModuleSamples;
constexpr int kMaxOrders = formats::kOrderEntries;
constexpr int kMaxPatterns = 64;  // 256 distinct tracks at four channels each
constexpr int kTitleLength = static_cast<int>(formats::kModuleTitleBytes);
constexpr int kSampleNameLength = static_cast<int>(formats::kSampleNameBytes);
constexpr int kHeaderBytes = static_cast<int>(formats::kModuleHeaderBytes);
constexpr int kPatternBytes = static_cast<int>(formats::pattern_bytes(kChannels));
constexpr int kMaxSampleBytes = 65534;

// One problem in the source, located at its line (0 when it concerns the whole file).
struct Diagnostic {
  int line = 0;
  std::string message;
};

// Thrown with every problem found; what() names the file, line and problem of each.
class SongError : public std::runtime_error {
 public:
  SongError(const std::string& file, std::vector<Diagnostic> problems);
  const std::vector<Diagnostic>& problems() const { return problems_; }

 private:
  std::vector<Diagnostic> problems_;
};

struct Cell {
  int note = 0;       // 0 = none, else 1 + index into the period table (1 = C-1)
  int sample = 0;     // 0 = none, 1..31
  int effect = 0;     // 0..15
  int parameter = 0;  // 0..255
  bool operator==(const Cell&) const = default;
};

struct Pattern {
  bool defined = false;
  int line = 0;
  std::string description;
  std::array<std::array<Cell, kChannels>, kRows> rows{};
  std::array<std::array<int, kChannels>, kRows> lines{};  // source line of each cell, 0 = none
};

// A synthesis parameter as written: its value text and the line it came from.
struct Param {
  std::string value;
  int line = 0;
};

struct SampleDef {
  bool defined = false;
  int line = 0;
  std::string name;
  int volume = 64;
  int finetune = 0;                     // -8..7
  std::string synth;                    // empty: a sample with a name only and no data
  int length = 0;                       // bytes; the least length when fill is not 0
  int fill = 0;                         // share of the module's free bytes this sample takes
  std::map<std::string, Param> params;  // the synthesiser's own parameters
};

struct Song {
  std::string file;  // source file name, for messages
  std::string title;
  std::optional<int> size;  // exact module size in bytes, when the source asks for one
  std::array<SampleDef, kMaxSamples> samples{};
  std::vector<Pattern> patterns;  // index = pattern number
  std::vector<int> order;
  std::vector<int> order_lines;
};

}  // namespace plovika::songc
