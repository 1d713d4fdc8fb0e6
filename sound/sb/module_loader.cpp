// SbLoad and SbRelease: the module file read once from front to back into the song data, its
// pattern columns stored once each as tracks, its samples in one DOS memory block.
#include <algorithm>
#include <cstring>

#include "formats/module_layout.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/sb/sb_engine.h"
#include "sound/module_reader.h"
#include "sound/tables.h"

namespace plovika {
namespace {

constexpr uint16_t kTrackStoreParagraphs = kMaxTracks * kTrackBytes / 16;  // 64 KB
constexpr uint16_t kPatternParagraphs = kMaxChannels * kTrackBytes / 16;   // 2 KB
constexpr uint16_t kLargestSample = 65534;
// The file is read in two-byte requests.
constexpr int kTitleRequests = formats::kModuleTitleBytes / 2;
constexpr int kSampleNameRequests = formats::kSampleNameBytes / 2;

class Loader {
 public:
  Loader(SbEngine& e, uint16_t handle)
      : song_(e.song), memory_(e.m.memory()), dos_(e.m.dos()), in_(dos_, handle) {}
  bool run();
  void release_pattern_buffer() {
    if (pattern_segment_ != 0) dos_.release(pattern_segment_);
    pattern_segment_ = 0;
  }

 private:
  bool skip(int requests);
  bool read_two_words(uint8_t* out);
  uint16_t reserve(uint16_t paragraphs);
  bool read_sample_headers();
  bool read_orders();
  bool read_tag();
  bool read_pattern(int p);
  bool store_track(int channel, uint8_t* number);
  bool read_sample_data();

  SongData& song_;
  Memory& memory_;
  Dos& dos_;
  ModuleReader in_;
  uint16_t pattern_segment_ = 0;
  uint8_t pattern_of_[kOrderPositions] = {};  // the file's order table
  int pattern_count_ = 0;
  uint32_t running_offset_ = 0;
  uint16_t skip_words_[kSampleCount] = {};  // file data of each sample that is not kept
};

bool Loader::skip(int requests) {
  for (int i = 0; i < requests; ++i) {
    if (!in_.read_word()) return false;
  }
  return true;
}

// Two requests into `out`; false when either failed. Once the file's end is found the reader
// hands out nothing more and changes nothing, so the second request may follow a failed one.
bool Loader::read_two_words(uint8_t* out) {
  bool first = in_.read_word();
  std::memcpy(out, in_.value(), 2);
  bool second = in_.read_word();
  std::memcpy(out + 2, in_.value(), 2);
  return first && second;
}

uint16_t Loader::reserve(uint16_t paragraphs) {
  Memory::Result r = dos_.reserve(paragraphs);
  return r.error == kDosOk ? r.segment : 0;
}

bool Loader::read_sample_headers() {
  for (SampleInfo& s : song_.samples) {
    s.data = running_offset_;
    if (!skip(kSampleNameRequests)) return false;
    in_.read_word();
    uint32_t words = in_.word_be();
    // A single word is the trackers' mark for "no sample", but its two bytes are in the file:
    // they are skipped so that the samples behind it keep their data.
    if (words < 2) {
      skip_words_[&s - song_.samples] = static_cast<uint16_t>(words);
      words = 0;
    }
    uint32_t bytes = std::min<uint32_t>(2 * words, kLargestSample);
    skip_words_[&s - song_.samples] += static_cast<uint16_t>(words - bytes / 2);
    s.length = static_cast<uint16_t>(bytes);
    if (s.length != 0) running_offset_ += 16 * (s.length / 16u + 1);
    in_.read_word();
    s.finetune = in_.value()[0] & 15;
    s.volume = std::min<uint8_t>(in_.value()[1], 64);
    in_.read_word();
    uint32_t loop_start = 2u * in_.word_be();
    in_.read_word();
    uint32_t loop_length = 2u * in_.word_be();
    // A loop must lie inside the sample, or the mixer would play whatever lies behind it.
    if (loop_start >= s.length) loop_start = loop_length = 0;
    loop_length = std::min(loop_length, s.length - loop_start);
    s.loop_start = static_cast<uint16_t>(loop_start);
    s.loop_length = static_cast<uint16_t>(loop_length);
  }
  return true;
}

bool Loader::read_orders() {
  if (!in_.read_word()) return false;
  song_.song_length = in_.value()[0];
  song_.restart_position = in_.value()[1];
  int largest = 0;
  for (int i = 0; i < kOrderPositions; i += 2) {
    if (!in_.read_word()) return false;
    pattern_of_[i] = in_.value()[0];
    pattern_of_[i + 1] = in_.value()[1];
    largest = std::max({largest, int{in_.value()[0]}, int{in_.value()[1]}});
  }
  // Pattern numbers beyond the order table's range cannot be counted in 8 bits.
  if (largest >= kOrderPositions) return false;
  pattern_count_ = largest + 1;
  return true;
}

bool Loader::read_tag() {
  // A file that ends inside the tag is judged by what the requests left behind.
  uint8_t tag[formats::kTagBytes];
  read_two_words(tag);
  int channels = formats::channels_of_tag(tag);
  if (channels == 0) return false;
  song_.channel_count = static_cast<uint16_t>(channels);
  return true;
}

bool Loader::read_pattern(int p) {
  for (int row = 0; row < kRowsPerPattern; ++row) {
    for (int k = 0; k < song_.channel_count; ++k) {
      uint8_t bytes[formats::kCellBytes];
      if (!read_two_words(bytes)) return false;
      formats::ModuleCell cell = formats::decode_cell(bytes);
      uint16_t note = cell.period;
      // Tone portamento keeps the exact period it slides to; every other note becomes a code.
      if (cell.period != 0 && cell.effect != 3 && cell.effect != 5) {
        note = static_cast<uint16_t>(2 * find_note(0, cell.period) + 1);
      }
      uint32_t at = linear(pattern_segment_, static_cast<uint16_t>(kTrackBytes * k + 4 * row));
      memory_.write16(at, static_cast<uint16_t>(note | cell.effect << 12));
      memory_.write8(at + 2, cell.sample);
      memory_.write8(at + 3, cell.parameter);
    }
  }
  uint8_t numbers[kMaxChannels] = {};
  for (int k = 0; k < song_.channel_count; ++k) {
    if (!store_track(k, &numbers[k])) return false;
  }
  for (int i = 0; i < kOrderPositions; ++i) {
    if (pattern_of_[i] != p) continue;
    for (int k = 0; k < kMaxChannels; ++k) song_.order[k][i] = numbers[k];
  }
  return true;
}

bool Loader::store_track(int channel, uint8_t* number) {
  const uint8_t* track = memory_.at(pattern_segment_, static_cast<uint16_t>(kTrackBytes * channel));
  for (int n = 0; n < song_.track_count; ++n) {
    if (std::memcmp(track, memory_.at(song_.track_segment, static_cast<uint16_t>(kTrackBytes * n)),
                    kTrackBytes) == 0) {
      *number = static_cast<uint8_t>(n);
      return true;
    }
  }
  // The store holds 256 tracks; a module that needs more does not load.
  if (song_.track_count >= kMaxTracks) return false;
  std::memcpy(memory_.at(song_.track_segment, static_cast<uint16_t>(kTrackBytes * song_.track_count)),
              track, kTrackBytes);
  *number = static_cast<uint8_t>(song_.track_count++);
  return true;
}

bool Loader::read_sample_data() {
  for (int s = 0; s < kSampleCount; ++s) {
    const SampleInfo& info = song_.samples[s];
    uint32_t at = linear(song_.sample_segment, 0) + info.data;
    // A file that ends inside the sample data is no failure: the rest repeats the last value.
    for (uint32_t i = 0; i < info.length; i += 2) {
      in_.read_word();
      memory_.write8(at + i, in_.value()[0]);
      memory_.write8(at + i + 1, in_.value()[1]);
    }
    skip(skip_words_[s]);
  }
  return true;
}

bool Loader::run() {
  song_.mix_segment = reserve(kMixBlockBytes / 16);
  if (song_.mix_segment == 0) return false;
  song_.track_segment = reserve(kTrackStoreParagraphs);
  if (song_.track_segment == 0) return false;
  pattern_segment_ = reserve(kPatternParagraphs);
  if (pattern_segment_ == 0) return false;
  song_.track_count = 0;

  if (!skip(kTitleRequests) || !read_sample_headers() || !read_orders() || !read_tag())
    return false;
  for (int p = 0; p < pattern_count_; ++p) {
    if (!read_pattern(p)) return false;
  }
  release_pattern_buffer();
  dos_.resize(song_.track_segment, static_cast<uint16_t>(song_.track_count * kTrackBytes / 16));

  // Even a song without sample data gets a block, so that every sample has a segment.
  uint32_t paragraphs = std::max<uint32_t>(running_offset_ / 16, 1);
  if (paragraphs > 0xFFFF) return false;
  song_.sample_segment = reserve(static_cast<uint16_t>(paragraphs));
  if (song_.sample_segment == 0) return false;
  song_.sample_store_bytes = running_offset_;
  return read_sample_data();
}

}  // namespace

bool SbLoad(SbEngine& e, std::string_view file, int32_t offset) {
  SbRelease(e);
  e.song = SongData{};
  Dos& dos = e.m.dos();
  DosResult opened = dos.open(file);
  if (!opened.ok()) return false;
  uint16_t handle = static_cast<uint16_t>(opened.value);
  bool ok = false;
  if (dos.seek(handle, offset, SeekFrom::kEnd).ok()) {
    Loader loader(e, handle);
    ok = loader.run();
    loader.release_pattern_buffer();
  }
  dos.close(handle);
  e.song.restart_position = 0;
  e.song.loaded = ok;
  return ok;
}

void SbRelease(SbEngine& e) {
  Dos& dos = e.m.dos();
  for (uint16_t* segment : {&e.song.sample_segment, &e.song.track_segment, &e.song.mix_segment}) {
    if (*segment != 0) dos.release(*segment);
    *segment = 0;
  }
  e.song.loaded = false;
}

}  // namespace plovika
