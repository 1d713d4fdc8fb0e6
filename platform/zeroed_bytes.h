// A block of bytes that starts as zeros, from calloc: the system hands a large block over as
// zero pages it maps only when first written, where a zero-filled vector would write (and make
// resident) all of it when made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace plovika {

struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
using ZeroedBytes = std::unique_ptr<uint8_t[], FreeBytes>;

inline ZeroedBytes zeroed_bytes(size_t size) {
  ZeroedBytes bytes(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (!bytes) throw std::bad_alloc();
  return bytes;
}

}  // namespace plovika
