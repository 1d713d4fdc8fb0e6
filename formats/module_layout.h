// The 31-sample module file, byte by byte: where the title, the sample headers, the order
// table, the format tag and the patterns sit, the tags this sound system plays, and how a
// pattern cell packs its period, sample, effect and parameter into four bytes. The loader,
// the player command's check, the song compiler, the packer and the tests' writer all read
// and write the file through these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace plovika::formats {

inline constexpr size_t kModuleTitleBytes = 20;
inline constexpr int kModuleSamples = 31;

// One sample header: the name, then big-endian 16-bit word counts and two single bytes.
inline constexpr size_t kSampleNameBytes = 22;
inline constexpr size_t kSampleLengthField = 22;      // length, in words
inline constexpr size_t kSampleFinetuneField = 24;    // low nibble
inline constexpr size_t kSampleVolumeField = 25;      // 0..64
inline constexpr size_t kSampleLoopStartField = 26;   // in words
inline constexpr size_t kSampleLoopLengthField = 28;  // in words; one word means no loop
inline constexpr size_t kSampleHeaderBytes = 30;
// The fields follow each other without a gap, so a header can be read or written in order.
static_assert(kSampleLengthField == kSampleNameBytes);
static_assert(kSampleFinetuneField == kSampleLengthField + 2);
static_assert(kSampleVolumeField == kSampleFinetuneField + 1);
static_assert(kSampleLoopStartField == kSampleVolumeField + 1);
static_assert(kSampleLoopLengthField == kSampleLoopStartField + 2);
static_assert(kSampleHeaderBytes == kSampleLoopLengthField + 2);

inline constexpr size_t kSampleHeadersOffset = kModuleTitleBytes;
inline constexpr size_t kSongLengthOffset = kSampleHeadersOffset +
                                            kModuleSamples * kSampleHeaderBytes;
inline constexpr size_t kRestartOffset = kSongLengthOffset + 1;
inline constexpr size_t kOrderTableOffset = kRestartOffset + 1;
inline constexpr int kOrderEntries = 128;
inline constexpr size_t kTagOffset = kOrderTableOffset + kOrderEntries;
inline constexpr size_t kTagBytes = 4;
// Everything before the first pattern.
inline constexpr size_t kModuleHeaderBytes = kTagOffset + kTagBytes;
static_assert(kSongLengthOffset == 950);
static_assert(kTagOffset == 1080);
static_assert(kModuleHeaderBytes == 1084);

inline constexpr int kPatternRows = 64;
inline constexpr size_t kCellBytes = 4;
constexpr size_t pattern_bytes(int channels) { return kPatternRows * kCellBytes * channels; }
static_assert(pattern_bytes(4) == 1024);

struct ModuleTag {
  char text[kTagBytes + 1];
  int channels;
};
inline constexpr ModuleTag kModuleTags[] = {{"M.K.", 4}, {"FLT4", 4}, {"8CHN", 8}, {"FLT8", 8}};
// The tag the project's own modules carry.
inline constexpr const char* kFourChannelTag = kModuleTags[0].text;

// The gus player takes six-channel modules too, and "OCTA" for eight.
inline constexpr ModuleTag kVoiceCardTags[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6},
                                               {"8CHN", 8}, {"FLT8", 8}, {"OCTA", 8}};

// The channels of the format named by the four tag bytes at `tag`, or 0 for a format that
// is not among `tags`.
inline int channels_of_tag(const void* tag, std::span<const ModuleTag> tags = kModuleTags) {
  for (const ModuleTag& t : tags) {
    if (std::memcmp(tag, t.text, kTagBytes) == 0) return t.channels;
  }
  return 0;
}

// A pattern cell: the sample number's high nibble and the period's top four bits, the
// period's low byte, the sample number's low nibble and the effect, the parameter.
struct ModuleCell {
  uint16_t period = 0;  // 12 bits
  uint8_t sample = 0;   // 0..255 as stored; the players take 1..31
  uint8_t effect = 0;   // 0..15
  uint8_t parameter = 0;
};

constexpr ModuleCell decode_cell(const uint8_t* b) {
  return {static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]),
          static_cast<uint8_t>((b[0] & 0xF0) | b[2] >> 4), static_cast<uint8_t>(b[2] & 0x0F), b[3]};
}

constexpr std::array<uint8_t, kCellBytes> encode_cell(const ModuleCell& c) {
  return {static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8 & 0x0F)),
          static_cast<uint8_t>(c.period & 0xFF),
          static_cast<uint8_t>((c.sample & 0x0F) << 4 | (c.effect & 0x0F)), c.parameter};
}

}  // namespace plovika::formats
