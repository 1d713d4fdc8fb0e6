// GusLoad: the module read into the gus player's song tables, its samples uploaded
// into the card's memory, and the release of the blocks a load holds.
#pragma once

#include <cstdint>
#include <string_view>

#include "sound/gus/gus_song.h"

namespace plovika {

class Dos;
class GusCard;

// The card memory the loader places samples in: the most a card holds. A sample that would
// reach past it is not uploaded and stays empty.
inline constexpr uint32_t kGusCardMemory = 1u << 20;

// Loads the module that begins at (file size + offset) in `file`: the song tables into `song`,
// the samples into card memory after a GusReset. A song still loaded is released first. True
// when the whole song was read; after a failure `song` holds what was read so far and keeps its
// blocks until gus_release_blocks. The restart position is 0 either way.
bool GusLoad(GusCard& card, GusSong& song, std::string_view file, int32_t offset);
// Releases every DOS block `song` holds (the track store, and the pattern buffer a failed load
// leaves) and clears the segments.
void gus_release_blocks(Dos& dos, GusSong& song);

}  // namespace plovika
