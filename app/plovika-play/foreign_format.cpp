#include "app/plovika-play/foreign_format.h"

#include <cstring>
#include <string_view>

namespace plovika::play {

namespace {

struct Signature {
  const char* format;
  size_t offset;
  std::string_view bytes;
};

// The formats most often met beside MOD files; the longest signatures first, so a short one
// never hides a longer one at the same place.
constexpr Signature kSignatures[] = {
    {"XM", 0, "Extended Module: "},
    {"ULT", 0, "MAS_UTrack_V00"},
    {"AMF (ASYLUM)", 0, "ASYLUM Music Format"},
    {"OKT", 0, "OKTASONG"},
    {"STM", 20, "!Scream!"},
    {"S3M", 44, "SCRM"},
    {"PTM", 44, "PTMF"},
    {"IT", 0, "IMPM"},
    {"MED", 0, "MMD0"},
    {"MED", 0, "MMD1"},
    {"MED", 0, "MMD2"},
    {"MED", 0, "MMD3"},
    {"DBM", 0, "DBM0"},
    {"MDL", 0, "DMDL"},
    {"FAR", 0, "FAR\xFE"},
    {"PowerPacker-packed", 0, "PP20"},
    {"MO3", 0, "MO3"},
    {"MTM", 0, "MTM"},
    {"AMF", 0, "AMF"},
    {"669", 0, "if"},
    {"669", 0, "JN"},
};

// The signature as a C string would show it.
std::string quoted(std::string_view bytes) {
  std::string s = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      s += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return s + "\"";
}

}  // namespace

std::string foreign_format(const uint8_t* head, size_t got) {
  for (const Signature& s : kSignatures) {
    if (s.offset + s.bytes.size() > got) continue;
    if (std::memcmp(head + s.offset, s.bytes.data(), s.bytes.size()) != 0) continue;
    return std::string(s.format) + " (" + quoted(s.bytes) + " at byte " + std::to_string(s.offset) +
           ")";
  }
  return {};
}

}  // namespace plovika::play
