/*
 * Builds the text that --info prints for one module. The caller has already checked the file, so
 * title, format and channel count come from its ModuleFile, while the sample table is read again
 * from the header bytes on disk. The length needs a timed first pass on the chosen card.
 */
#include "app/plovika-play/module_info.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "app/plovika-play/play.h"
#include "formats/module_layout.h"

namespace plovika::play {

namespace {

using formats::kSampleHeaderBytes;

// Stops at a zero byte or at the field's end, since a full field has no terminator. Only trailing
// blanks go; leading ones stay.
std::string sample_name(const uint8_t* h) {
  std::string s;
  for (size_t i = 0; i < formats::kSampleNameBytes && h[i] != 0; ++i) {
    s += h[i] >= 0x20 && h[i] < 0x7F ? static_cast<char>(h[i]) : ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The header counts 16-bit words, high byte first: bytes 10h 00h are 4,096 words, so 8,192 bytes.
uint32_t bytes_of_words(const uint8_t* p) { return 2 * (uint32_t{p[0]} << 8 | p[1]); }

std::string sample_line(int number, const uint8_t* h) {
  char line[128];
  std::snprintf(line, sizeof line, "%3d  %-22s  %6u  %10u  %11u  %6u\n", number,
                sample_name(h).c_str(), bytes_of_words(h + formats::kSampleLengthField),
                bytes_of_words(h + formats::kSampleLoopStartField),
                bytes_of_words(h + formats::kSampleLoopLengthField),
                unsigned{h[formats::kSampleVolumeField]});
  return line;
}

std::string length_text(Time length) {
  const double seconds = static_cast<double>(length) / kSecond;
  char text[32];
  // The seconds are padded to five characters, so 125.5 seconds reads 2:05.50.
  std::snprintf(text, sizeof text, "%d:%05.2f", static_cast<int>(seconds / 60),
                seconds - 60 * static_cast<int>(seconds / 60));
  return text;
}

const char* card_name(SoundCard card) {
  switch (card) {
    case kCardGus:
      return "gus";
    case kCardSb:
      return "sb";
    case kCardSbPro:
      return "sbpro";
    default:
      return "none";
  }
}

}  // namespace

std::string module_info(const Options& o, const ModuleFile& mod, const std::string& path) {
  // Starts as zeros, so bytes the read does not reach show as empty names and zero lengths.
  std::vector<uint8_t> head(formats::kModuleHeaderBytes);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head.data()), head.size());
  std::string s = "file      " + path + "\n";
  s += "title     " + mod.title + "\n";
  s += "format    " + mod.format + ", " + std::to_string(mod.channels) + " channels\n";
  s += "length    " + length_text(first_pass_length(o, mod)) + " (the first pass, on " +
       card_name(o.card) + ")\n";
  s += "samples   " + std::to_string(mod.samples) + "\n";
  s += "  #  name                    length  loop start  loop length  volume\n";
  for (int i = 0; i < mod.samples; ++i) {
    s += sample_line(i + 1, head.data() + formats::kSampleHeadersOffset + i * kSampleHeaderBytes);
  }
  return s;
}

}  // namespace plovika::play
