// Where the effects find the screen: the 64 KiB frame buffer of the 320 x 200 mode at A000h
// and the text pages at B800h.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace plovika::intro {

inline constexpr uint32_t kFrameBufferBase = 0xA0000;
inline constexpr uint32_t kFrameBufferSize = 0x10000;
inline constexpr uint32_t kTextMemoryBase = 0xB8000;
inline constexpr int kScreenWidth = 320;

inline uint8_t* frame_buffer(Machine& m) { return m.memory().at(kFrameBufferBase); }

}  // namespace plovika::intro
