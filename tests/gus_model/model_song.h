// The song as the gus player loads it, for the model: cells kept as stored in the
// module, each distinct channel column once as a track, 4, 6 or 8 channels, and where every
// sample lies in the card's memory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sound/gus/gus_song.h"

namespace plovika::gus_model {

using Track = std::array<uint8_t, kGusTrackBytes>;

struct ModelSong {
  int channel_count = 4;
  uint8_t song_length = 0;
  uint8_t order[kGusMaxChannels][kGusOrderPositions] = {};
  std::vector<Track> tracks;
  GusSample samples[kGusSamples] = {};  // sample n at index n - 1
  uint32_t next_card_address = 0;
};

// The channel count a tag gives, or 0 for a tag the player refuses.
int channels_of_tag(std::span<const uint8_t, 4> tag);

// Loads a module file's bytes as the player does; `dma` places the samples as a DMA upload
// does (two copies of the last byte behind each sample instead of one). Nothing when the
// player's load would fail.
std::optional<ModelSong> load_model_song(std::span<const uint8_t> bytes, bool dma);

}  // namespace plovika::gus_model
