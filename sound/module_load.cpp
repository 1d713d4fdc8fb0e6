// The pieces of a module load that both players share.
#include "sound/module_load.h"

#include <algorithm>
#include <cstring>

#include "formats/module_shape.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "sound/module_reader.h"

namespace plovika {
namespace {

constexpr uint32_t kLargestSample = 65534;
// The file is read in two-byte requests.
constexpr int kTitleRequests = formats::kModuleTitleBytes / 2;
constexpr int kSampleNameRequests = formats::kSampleNameBytes / 2;

}  // namespace

bool with_module_file(Dos& dos, std::string_view file, int32_t offset,
                      const std::function<bool(uint16_t handle)>& body) {
  DosResult opened = dos.open(file);
  if (!opened.ok()) return false;
  auto handle = static_cast<uint16_t>(opened.value);
  bool ok = dos.seek(handle, offset, SeekFrom::kEnd).ok() && body(handle);
  dos.close(handle);
  return ok;
}

uint16_t reserve_block(Dos& dos, uint16_t paragraphs) {
  Memory::Result r = dos.reserve(paragraphs);
  return r.error == kDosOk ? r.segment : 0;
}

void release_block(Dos& dos, uint16_t* segment) {
  if (*segment != 0) dos.release(*segment);
  *segment = 0;
}

int module_samples(Dos& dos, uint16_t handle) {
  const DosResult here = dos.seek(handle, 0, SeekFrom::kCurrent);
  const DosResult end = dos.seek(handle, 0, SeekFrom::kEnd);
  if (!here.ok() || !end.ok()) return formats::kModuleSamples;
  dos.seek(handle, static_cast<int32_t>(here.value), SeekFrom::kStart);
  uint8_t head[formats::kModuleHeaderBytes];
  const DosResult got = dos.read(handle, head, sizeof head);
  dos.seek(handle, static_cast<int32_t>(here.value), SeekFrom::kStart);
  const formats::ModuleShape shape = formats::module_shape(head, got.ok() ? got.value : 0,
                                                           end.value - here.value);
  return shape.samples == formats::kOldModuleSamples ? shape.samples : formats::kModuleSamples;
}

bool skip_title(ModuleReader& in) { return in.skip(kTitleRequests); }

bool read_sample_header(ModuleReader& in, SampleHeader* h) {
  *h = SampleHeader{};
  if (!in.skip(kSampleNameRequests)) return false;
  in.read_word();
  uint32_t words = in.word_be();
  // A single word is the trackers' mark for "no sample", but its two bytes are in the file:
  // they are skipped so that the samples behind it keep their data.
  if (words < 2) {
    h->skip_words = static_cast<uint16_t>(words);
    words = 0;
  }
  uint32_t bytes = std::min(2 * words, kLargestSample);
  h->skip_words = static_cast<uint16_t>(h->skip_words + words - bytes / 2);
  h->length = static_cast<uint16_t>(bytes);
  in.read_word();
  h->finetune = in.value()[0] & 15;
  h->volume = std::min<uint8_t>(in.value()[1], 64);
  in.read_word();
  h->loop_start = 2u * in.word_be();
  in.read_word();
  h->loop_length = 2u * in.word_be();
  return true;
}

void fit_loop_in_sample(SampleHeader* h) {
  if (h->loop_start >= h->length) h->loop_start = h->loop_length = 0;
  h->loop_length = std::min<uint32_t>(h->loop_length, h->length - h->loop_start);
}

bool read_order_table(ModuleReader& in, OrderTable* t) {
  if (!in.read_word()) return false;
  // A song longer than the order table plays the table's 128 positions and goes round to the
  // first, as positions count round it: it is the table's length.
  t->song_length = std::min<uint8_t>(in.value()[0], kOrderPositions);
  t->restart_position = in.value()[1];
  int largest = 0;
  for (int i = 0; i < kOrderPositions; i += 2) {
    if (!in.read_word()) return false;
    t->pattern_of[i] = in.value()[0];
    t->pattern_of[i + 1] = in.value()[1];
    largest = std::max({largest, int{in.value()[0]}, int{in.value()[1]}});
  }
  // Pattern numbers beyond the order table's range cannot be counted in 8 bits.
  if (largest >= kOrderPositions) return false;
  t->pattern_count = largest + 1;
  return true;
}

uint16_t read_tag(ModuleReader& in) {
  uint8_t tag[formats::kTagBytes];
  in.read_two_words(tag);
  return static_cast<uint16_t>(formats::channels_of_tag(tag));
}

bool store_track(Memory& memory, const TrackStore& store, const uint8_t* track, uint8_t* number) {
  constexpr int kTrackBytes = 4 * kRowsPerPattern;
  auto stored = [&](int n) {
    return memory.at(store.segment, static_cast<uint16_t>(kTrackBytes * n));
  };
  for (int n = 0; n < *store.count; ++n) {
    if (std::memcmp(track, stored(n), kTrackBytes) == 0) {
      *number = static_cast<uint8_t>(n);
      return true;
    }
  }
  // A module that needs more tracks than the store holds does not load.
  if (*store.count >= store.capacity) return false;
  std::memcpy(stored(*store.count), track, kTrackBytes);
  *number = static_cast<uint8_t>((*store.count)++);
  return true;
}

}  // namespace plovika
