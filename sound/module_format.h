// The shape of a module that every player of it shares: how many channels, samples, order
// positions and rows per pattern there can be.
#pragma once

namespace plovika {

inline constexpr int kMaxChannels = 8;
inline constexpr int kSampleCount = 31;
inline constexpr int kOrderPositions = 128;
inline constexpr int kRowsPerPattern = 64;

}  // namespace plovika
