// Module formats of other trackers, known by their signatures, so that a file in one of them
// is refused by its name rather than as a module with a strange tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plovika::play {

// The name of the other format whose signature the first `got` bytes at `head` carry, with
// the signature ("XM (\"Extended Module: \" at byte 0)"); empty when they carry none.
std::string foreign_format(const uint8_t* head, size_t got);

}  // namespace plovika::play
