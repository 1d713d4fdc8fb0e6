// Random but valid modules of 4, 6 or 8 channels, for comparing the player with the model:
// every effect with parameters that matter, samples empty, short, long, looped and not,
// notes from the period table and off it. The same seed gives the same bytes everywhere.
#pragma once

#include <cstdint>
#include <vector>

namespace plovika::gus_model {

std::vector<uint8_t> random_module(int channels, uint32_t seed);

}  // namespace plovika::gus_model
