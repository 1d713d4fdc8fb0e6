// The 1 MiB real-mode address space and DOS's memory blocks in it.
//
// Everything a DMA controller reads lives here, so physical addresses, 64 KiB pages and the
// placement rules of DMA buffers are real. Blocks are counted in 16-byte paragraphs and given
// out first-fit from the conventional memory arena, as DOS does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/zeroed_bytes.h"

namespace plovika {

inline constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// DOS error codes used by the memory and file services.
enum DosError : uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosMemoryCorrupt = 7,
  kDosInsufficientMemory = 8,
  kDosInvalidBlock = 9,
  kDosInvalidFunction = 1,
  kDosSeekError = 25,
};

class Memory {
 public:
  static constexpr uint32_t kSize = 1u << 20;
  // Conventional memory that DOS hands out: from the end of the (imaginary) resident part and
  // the program's image up to the VGA window at A000h.
  static constexpr uint16_t kArenaFirst = 0x0800;
  static constexpr uint16_t kArenaEnd = 0xA000;

  Memory();
  uint8_t* at(uint32_t linear) { return &bytes_[index(linear)]; }
  const uint8_t* at(uint32_t linear) const { return &bytes_[index(linear)]; }
  uint8_t* at(uint16_t segment, uint16_t offset) { return at(linear(segment, offset)); }
  uint8_t read8(uint32_t linear) const { return *at(linear); }
  void write8(uint32_t linear, uint8_t v) { *at(linear) = v; }
  uint16_t read16(uint32_t linear) const {
    return static_cast<uint16_t>(read8(linear) | read8(linear + 1) << 8);
  }
  void write16(uint32_t linear, uint16_t v) {
    write8(linear, static_cast<uint8_t>(v));
    write8(linear + 1, static_cast<uint8_t>(v >> 8));
  }

  struct Result {
    uint16_t error = kDosOk;  // a DosError
    uint16_t segment = 0;     // the block, on success
    uint16_t largest = 0;     // paragraphs available, when the request was too large
  };
  // DOS function 48h: reserve `paragraphs`.
  Result reserve(uint16_t paragraphs);
  // DOS function 4Ah: grow or shrink the block at `segment` in place.
  Result resize(uint16_t segment, uint16_t paragraphs);
  // DOS function 49h: give the block back.
  uint16_t release(uint16_t segment);
  // Paragraphs of the block at `segment`, 0 when there is none.
  uint16_t block_size(uint16_t segment) const;
  size_t blocks_in_use() const { return blocks_.size(); }

 private:
  // Addresses wrap round the megabyte, as a real-mode address past it does without the A20
  // line. The fuzzers' build (PLOVIKA_CHECKED_MEMORY) stops at one instead: no code of ours
  // means to reach past the megabyte, so one that does has run past a table of its own.
  static uint32_t index(uint32_t linear) {
#ifdef PLOVIKA_CHECKED_MEMORY
    if (linear >= kSize) __builtin_trap();
#endif
    return linear & (kSize - 1);
  }

  struct Block {
    uint16_t segment;
    uint16_t paragraphs;
  };
  ZeroedBytes bytes_;
  std::vector<Block> blocks_;  // sorted by segment
};

}  // namespace plovika
