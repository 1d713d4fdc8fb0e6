#include "app/plovika-play/module_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <vector>

#include "app/plovika-play/foreign_format.h"
#include "formats/module_layout.h"
#include "formats/module_shape.h"
#include "platform/machine.h"
#include "sound/system/music.h"

namespace plovika::play {

namespace {

using formats::kModuleHeaderBytes;
using formats::kTagOffset;

// The tag as C would write it: unprintable bytes as \xNN.
std::string escaped(const uint8_t* bytes, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] >= 0x20 && bytes[i] < 0x7F && bytes[i] != '"' && bytes[i] != '\\') {
      s += static_cast<char>(bytes[i]);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", bytes[i]);
      s += hex;
    }
  }
  return s;
}

std::string printable(const uint8_t* bytes, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && bytes[i] != 0; ++i) {
    s += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

bool read_header(const std::string& path, uint8_t* header, size_t& got, int64_t& size,
                 std::string& reason) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = "is a directory";
    return false;
  }
  // A pipe would keep the player waiting for ever, and a device has no size to load from.
  if (!S_ISREG(st.st_mode)) {
    reason = "is not a regular file (a module must be one)";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  got = std::fread(header, 1, kModuleHeaderBytes, f);
  bool read_error = std::ferror(f);
  std::fclose(f);
  size = st.st_size;
  if (read_error) {
    reason = "cannot be read";
    return false;
  }
  return true;
}

uint32_t big_endian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

// Where the header says the patterns and the sample data end.
struct ModuleExtent {
  int64_t patterns_end = 0;
  int64_t samples_end = 0;
};

ModuleExtent extent_of(const uint8_t* header, const formats::ModuleShape& shape) {
  int largest = 0;
  for (int i = 0; i < formats::kOrderEntries; ++i) {
    largest = std::max<int>(largest, header[shape.song_length_offset + 2 + i]);
  }
  ModuleExtent e;
  e.patterns_end = static_cast<int64_t>(shape.header_bytes) +
                   static_cast<int64_t>(largest + 1) * formats::pattern_bytes(shape.channels);
  e.samples_end = e.patterns_end;
  for (int s = 0; s < shape.samples; ++s) {
    const uint8_t* h = header + formats::kSampleHeadersOffset + s * formats::kSampleHeaderBytes;
    e.samples_end += 2 * big_endian16(h + formats::kSampleLengthField);
  }
  return e;
}

std::string cut_short_reason(int64_t size, int64_t end, const char* part) {
  return "ends inside its " + std::string(part) + " (" + std::to_string(size) + " of " +
         std::to_string(end) + " bytes)";
}

// The distinct channel columns (a pattern's 64 cells of one channel) in the pattern data of
// the module at `path`, which ends at `patterns_end`: each player keeps each once, 256 at most.
size_t distinct_columns(const std::string& path, const formats::ModuleShape& shape,
                        int64_t patterns_end) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(shape.header_bytes));
  const size_t row_bytes = formats::kCellBytes * shape.channels;
  std::vector<char> pattern(formats::pattern_bytes(shape.channels));
  std::set<std::string> columns;
  for (int64_t at = shape.header_bytes; at < patterns_end; at += pattern.size()) {
    if (!in.read(pattern.data(), static_cast<std::streamsize>(pattern.size()))) break;
    for (int k = 0; k < shape.channels; ++k) {
      std::string column;
      for (int row = 0; row < formats::kPatternRows; ++row) {
        column.append(pattern.data() + row * row_bytes + k * formats::kCellBytes,
                      formats::kCellBytes);
      }
      columns.insert(std::move(column));
    }
  }
  return columns.size();
}

// Whether the card's player loads the module, on a machine of its own that has the card.
bool loads(const ModuleFile& mod, SoundCard card) {
  MachineConfig config;
  config.directory = mod.dir;
  uint16_t port = 0x220;
  uint8_t dma = 1;
  if (card == kCardGus) {
    config.gus = true;
    port = config.gus_port;
    dma = config.gus_dma;
  } else {
    card = kCardSbPro;  // the Sound Blaster's load touches no card
  }
  Machine scratch(config);
  SoundSystem music(scratch);
  music.MusicInit(port, dma, 22000, 7, card);
  music.MusicLoad(mod.name, -mod.size, card);
  const bool loaded = music.loaded();
  music.MusicStop(card);
  return loaded;
}

// Why a file whose first bytes show no module of the family is none.
std::string not_a_module(const uint8_t* header, size_t got) {
  const std::string other = foreign_format(header, got);
  if (!other.empty())
    return "a module in the " + other + " format, which this player does not play";
  if (got < kModuleHeaderBytes) return "too short for a module (" + std::to_string(got) + " bytes)";
  return "not a module it plays: no format tag (\"" +
         escaped(header + kTagOffset, formats::kTagBytes) +
         "\" at byte 1080), nor a 15-sample Soundtracker header";
}

// The format as --info names it.
std::string format_name(const uint8_t* header, const formats::ModuleShape& shape) {
  if (shape.samples == formats::kOldModuleSamples) return "15-sample Soundtracker";
  return "\"" + escaped(header + kTagOffset, formats::kTagBytes) + "\"";
}

// The Sound Blaster's mixer plays four or eight channels; "" when the card takes `mod`.
std::string card_refusal(const ModuleFile& mod, SoundCard card) {
  if (card == kCardGus || mod.channels == 4 || mod.channels == 8) return {};
  return "a " + std::to_string(mod.channels) + "-channel module (format tag " + mod.format +
         "): the Sound Blaster takes 4 or 8 channels; --card gus plays it";
}

}  // namespace

std::optional<ModuleFile> check_module(const std::string& path, SoundCard card,
                                       std::string& reason) {
  uint8_t header[kModuleHeaderBytes] = {};
  size_t got = 0;
  int64_t size = 0;
  if (!read_header(path, header, got, size, reason)) return std::nullopt;
  if (size > std::numeric_limits<int32_t>::max()) {
    reason = "too large for a module";
    return std::nullopt;
  }
  const formats::ModuleShape shape = formats::module_shape(header, got, size);
  if (!shape) {
    reason = not_a_module(header, got);
    return std::nullopt;
  }
  ModuleFile mod;
  mod.channels = shape.channels;
  mod.samples = shape.samples;
  mod.format = format_name(header, shape);
  reason = card_refusal(mod, card);
  if (!reason.empty()) return std::nullopt;
  std::filesystem::path p(path);
  mod.dir = p.has_parent_path() ? p.parent_path().string() : ".";
  mod.name = p.filename().string();
  // The DOS layer looks names up in its current directory, and the sound system takes at
  // most 255 characters of a name.
  if (mod.name.find_first_of("\\:") != std::string::npos || mod.name.size() > 255) {
    reason = "has a name the emulated DOS cannot open (move or rename it)";
    return std::nullopt;
  }
  mod.size = static_cast<int32_t>(size);
  mod.title = printable(header, formats::kModuleTitleBytes);
  const bool loaded = loads(mod, card);
  const ModuleExtent extent = extent_of(header, shape);
  if (!loaded) {
    reason = "is damaged or cut short: the module loader does not take it";
    if (size < extent.patterns_end) {
      reason += " (it " + cut_short_reason(size, extent.patterns_end, "pattern data") + ")";
    } else if (const size_t n = distinct_columns(path, shape, extent.patterns_end); n > 256) {
      reason = "has " + std::to_string(n) +
               " distinct channel columns in its patterns; the player keeps at most 256";
    }
    return std::nullopt;
  }
  if (size < extent.samples_end) {
    // The loader takes it: what is missing plays as the last value read.
    mod.warning = cut_short_reason(size, extent.samples_end, "sample data") +
                  "; the missing part plays as the loader fills it";
  }
  return mod;
}

}  // namespace plovika::play
