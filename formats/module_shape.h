// Which member of the module family a file's first bytes show: a tagged 31-sample module with
// its channel count, or an old 15-sample Soundtracker module, which has no tag and is known
// only by a header that makes sense. The loaders and the player command's check ask this one
// place, so both agree on every file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/module_layout.h"

namespace plovika::formats {

// The old format: the title, 15 sample headers, song length, a byte of its own, the order
// table; no tag, four channels, and the patterns right behind.
inline constexpr int kOldModuleSamples = 15;
inline constexpr size_t kOldSongLengthOffset = kSampleHeadersOffset +
                                               kOldModuleSamples * kSampleHeaderBytes;
inline constexpr size_t kOldModuleHeaderBytes = kOldSongLengthOffset + 2 + kOrderEntries;
static_assert(kOldSongLengthOffset == 470);
static_assert(kOldModuleHeaderBytes == 600);

struct ModuleShape {
  int samples = 0;  // 31, 15, or 0 for a file that is no module of the family
  int channels = 0;
  size_t song_length_offset = 0;  // the order table follows the song length and one byte
  size_t header_bytes = 0;        // where the first pattern begins
  explicit operator bool() const { return samples != 0; }
};

namespace shape_detail {

inline uint32_t word_at(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

// The largest order entry of the table at `orders`, or -1 when one is 128 or more.
inline int largest_order(const uint8_t* orders) {
  int largest = 0;
  for (int i = 0; i < kOrderEntries; ++i) {
    if (orders[i] >= kOrderEntries) return -1;
    largest = std::max<int>(largest, orders[i]);
  }
  return largest;
}

// Whether the 600 bytes at `head` hold a 15-sample header as Soundtracker wrote it: samples
// of at most 64 KB with volumes up to 64 and finetunes up to 15, a song of 1 to 128
// positions, order entries below 128, and a file that holds every pattern the table names.
inline bool old_header_sane(const uint8_t* head, uint64_t file_size) {
  for (int s = 0; s < kOldModuleSamples; ++s) {
    const uint8_t* h = head + kSampleHeadersOffset + s * kSampleHeaderBytes;
    if (word_at(h + kSampleLengthField) > 0x8000 || h[kSampleFinetuneField] > 15 ||
        h[kSampleVolumeField] > 64) {
      return false;
    }
  }
  const int length = head[kOldSongLengthOffset];
  if (length < 1 || length > kOrderEntries) return false;
  const int largest = largest_order(head + kOldSongLengthOffset + 2);
  return largest >= 0 &&
         file_size >= kOldModuleHeaderBytes + uint64_t(largest + 1) * pattern_bytes(4);
}

}  // namespace shape_detail

// The shape of the module whose first `got` bytes are at `head`, `file_size` bytes in all.
inline ModuleShape module_shape(const uint8_t* head, size_t got, uint64_t file_size) {
  if (got >= kModuleHeaderBytes) {
    if (const int channels = channels_of_tag(head + kTagOffset)) {
      return {kModuleSamples, channels, kSongLengthOffset, kModuleHeaderBytes};
    }
  }
  if (got >= kOldModuleHeaderBytes && shape_detail::old_header_sane(head, file_size)) {
    return {kOldModuleSamples, 4, kOldSongLengthOffset, kOldModuleHeaderBytes};
  }
  return {};
}

}  // namespace plovika::formats
