// The pieces of a module load that both players share: the file opened and placed at the
// module, DOS blocks, the sample headers, the order table, the tag and the track store in which
// every distinct channel column is kept once.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "formats/module_layout.h"
#include "sound/module_format.h"

namespace plovika {

class Dos;
class Memory;
class ModuleReader;

// Opens `file`, moves to (its size + offset) and runs `body(handle)`, closing the file after;
// gives body's result. False, without calling `body`, when the file cannot be opened or the
// move fails.
bool with_module_file(Dos& dos, std::string_view file, int32_t offset,
                      const std::function<bool(uint16_t handle)>& body);

// A DOS block of `paragraphs`, or 0 when there is none that large.
uint16_t reserve_block(Dos& dos, uint16_t paragraphs);
// Releases the block at `*segment`, if any, and clears it.
void release_block(Dos& dos, uint16_t* segment);

// How many sample headers the module at the file's position has: 15 for an old Soundtracker
// module (see formats/module_shape.h), 31 for every other file, whose tag the load then
// judges. The file is read ahead and put back where it was.
int module_samples(Dos& dos, uint16_t handle);

// Skips the song's title; false at the file's end.
bool skip_title(ModuleReader& in);

// A sample header as both players keep it.
struct SampleHeader {
  uint16_t length = 0;       // bytes; 0 = empty
  uint8_t finetune = 0;      // 0..15
  uint8_t volume = 0;        // 0..64
  uint32_t loop_start = 0;   // bytes, twice the file's word count
  uint32_t loop_length = 0;  // bytes, twice the file's word count
  uint16_t skip_words = 0;   // words of file data behind the kept length that belong to it
};
// Reads one 30-byte header; false when the name cannot be read.
bool read_sample_header(ModuleReader& in, SampleHeader* h);
// Moves the loop inside the sample: one that starts beyond the end is none, one that reaches
// past it ends there.
void fit_loop_in_sample(SampleHeader* h);

struct OrderTable {
  uint8_t song_length = 0;
  uint8_t restart_position = 0;
  uint8_t pattern_of[kOrderPositions] = {};
  int pattern_count = 0;  // the largest entry plus 1
};
// Reads the song length, the restart byte and the 128 entries; false at the file's end or for
// an entry of 128 or more.
bool read_order_table(ModuleReader& in, OrderTable* t);

// The channel count of the tag read next (formats::channels_of_tag), or 0 for none. A file
// that ends inside the tag is judged by what the requests left behind.
uint16_t read_tag(ModuleReader& in);

// A track store: 256-byte tracks in the DOS block at `segment`, room for `capacity`.
struct TrackStore {
  uint16_t segment = 0;
  uint16_t* count = nullptr;
  int capacity = 0;
};
// The number of the stored track equal to the 256 bytes at `track`, appending it when none is.
// False when a new track does not fit.
bool store_track(Memory& memory, const TrackStore& store, const uint8_t* track, uint8_t* number);
// Gives every order position that plays pattern `p` the pattern's track of each channel.
template <int kChannels>
void assign_tracks(const OrderTable& t, int p, const uint8_t (&numbers)[kChannels],
                   uint8_t (&order)[kChannels][kOrderPositions]) {
  for (int i = 0; i < kOrderPositions; ++i) {
    if (t.pattern_of[i] != p) continue;
    for (int k = 0; k < kChannels; ++k) order[k][i] = numbers[k];
  }
}

}  // namespace plovika
