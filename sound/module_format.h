// The shape of a module that every player of it shares: how many channels, samples, order
// positions and rows per pattern there can be. The file's own layout, which these follow, is
// in formats/module_layout.h.
#pragma once

#include "formats/module_layout.h"

namespace plovika {

inline constexpr int kMaxChannels = 8;
inline constexpr int kSampleCount = formats::kModuleSamples;
inline constexpr int kOrderPositions = formats::kOrderEntries;
inline constexpr int kRowsPerPattern = formats::kPatternRows;

}  // namespace plovika
