#include "platform/memory.h"

#include <algorithm>
#include <new>

namespace plovika {

namespace {
// Counting an empty block as one paragraph keeps a later block from getting the same segment, the
// key of every lookup.
template <typename Block>
uint32_t held(const Block& b) {
  return std::max<uint32_t>(b.paragraphs, 1);
}
}  // namespace

Memory::Memory() : bytes_(zeroed_bytes(kSize)) {}

Memory::Result Memory::reserve(uint16_t paragraphs) {
  uint32_t largest = 0;
  for (size_t i = 0; i <= blocks_.size(); ++i) {
    // The free gap in front of block i, or in front of the arena's end after the last block.
    // A block shrunk to no paragraphs still holds its segment, as its header would in DOS.
    uint32_t start = i == 0 ? kArenaFirst : blocks_[i - 1].segment + held(blocks_[i - 1]);
    uint32_t end = i < blocks_.size() ? blocks_[i].segment : kArenaEnd;
    uint32_t gap = end - start;
    if (paragraphs > 0 && gap >= paragraphs) {
      blocks_.insert(blocks_.begin() + static_cast<long>(i),
                     Block{static_cast<uint16_t>(start), paragraphs});
      return {kDosOk, static_cast<uint16_t>(start), 0};
    }
    // With no blocks, a failed request reports A000h - 0800h = 9800h.
    largest = std::max(largest, gap);
  }
  return {kDosInsufficientMemory, 0, static_cast<uint16_t>(largest)};
}

Memory::Result Memory::resize(uint16_t segment, uint16_t paragraphs) {
  auto it = std::find_if(blocks_.begin(), blocks_.end(),
                         [&](const Block& b) { return b.segment == segment; });
  if (it == blocks_.end()) return {kDosInvalidBlock, 0, 0};
  // The room includes the block's own paragraphs: at 1000h with a neighbour at 1800h it is 800h.
  uint32_t limit = (it + 1 == blocks_.end()) ? kArenaEnd : (it + 1)->segment;
  uint32_t room = limit - segment;
  if (paragraphs > room) return {kDosInsufficientMemory, segment, static_cast<uint16_t>(room)};
  it->paragraphs = paragraphs;
  return {kDosOk, segment, 0};
}

uint16_t Memory::release(uint16_t segment) {
  auto it = std::find_if(blocks_.begin(), blocks_.end(),
                         [&](const Block& b) { return b.segment == segment; });
  if (it == blocks_.end()) return kDosInvalidBlock;
  // Erasing also merges the space with free neighbours, since gaps are computed afresh.
  blocks_.erase(it);
  return kDosOk;
}

uint16_t Memory::block_size(uint16_t segment) const {
  for (const Block& b : blocks_) {
    if (b.segment == segment) return b.paragraphs;
  }
  return 0;
}

}  // namespace plovika
