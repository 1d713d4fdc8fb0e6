// SbLoad and SbRelease: the module read into the Sound Blaster player's song data, and the
// release of the blocks a load holds.
#pragma once

#include <cstdint>
#include <string_view>

#include "sound/sb/sb_sequencer.h"

namespace plovika {

// Loads the module that begins at (file size + offset) in `file`, reserving its memory blocks
// (the mixer's block first). Returns success; on failure the blocks reserved so far stay with
// the song until SbRelease.
bool SbLoad(SbSequencer& e, std::string_view file, int32_t offset);
// Releases the sample store, the track store and the mix block, in that order.
void SbRelease(SbSequencer& e);

}  // namespace plovika
