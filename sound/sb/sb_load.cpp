// SbLoad and SbRelease: the module file read once from front to back into the song data, its
// pattern columns stored once each as tracks, its samples in one DOS memory block.
#include "sound/sb/sb_load.h"

#include <algorithm>
#include <cstring>

#include "formats/module_layout.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/module_load.h"
#include "sound/module_reader.h"
#include "sound/tables.h"

namespace plovika {
namespace {

constexpr uint16_t kTrackStoreParagraphs = kMaxTracks * kTrackBytes / 16;  // 64 KB
constexpr uint16_t kPatternParagraphs = kMaxChannels * kTrackBytes / 16;   // 2 KB

class Loader {
 public:
  Loader(SbSequencer& e, uint16_t handle)
      : song_(e.song),
        memory_(e.m.memory()),
        dos_(e.m.dos()),
        in_(dos_, handle),
        header_count_(module_samples(dos_, handle)) {}
  bool run();
  void release_pattern_buffer() { release_block(dos_, &pattern_segment_); }

 private:
  uint16_t reserve(uint16_t paragraphs) { return reserve_block(dos_, paragraphs); }
  bool read_sample_headers();
  bool read_pattern(int p);
  bool read_sample_data();

  SongData& song_;
  Memory& memory_;
  Dos& dos_;
  ModuleReader in_;
  int header_count_;  // the sample headers in the file; the samples behind them stay empty
  uint16_t pattern_segment_ = 0;
  OrderTable orders_;
  uint32_t running_offset_ = 0;
  uint16_t skip_words_[kSampleCount] = {};  // file data of each sample that is not kept
};

bool Loader::read_sample_headers() {
  for (int i = 0; i < kSampleCount; ++i) {
    SampleInfo& s = song_.samples[i];
    s.data = running_offset_;
    SampleHeader h;
    if (i < header_count_ && !read_sample_header(in_, &h)) return false;
    // A loop must lie inside the sample, or the mixer would play whatever lies behind it.
    fit_loop_in_sample(&h);
    s.length = h.length;
    s.finetune = h.finetune;
    s.volume = h.volume;
    s.loop_start = static_cast<uint16_t>(h.loop_start);
    s.loop_length = static_cast<uint16_t>(h.loop_length);
    skip_words_[i] = h.skip_words;
    if (s.length != 0) running_offset_ += 16 * (s.length / 16u + 1);
  }
  return true;
}

bool Loader::read_pattern(int p) {
  for (int row = 0; row < kRowsPerPattern; ++row) {
    for (int k = 0; k < song_.channel_count; ++k) {
      uint8_t bytes[formats::kCellBytes];
      if (!in_.read_two_words(bytes)) return false;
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
  TrackStore store{song_.track_segment, &song_.track_count, kMaxTracks};
  for (int k = 0; k < song_.channel_count; ++k) {
    const uint8_t* track = memory_.at(pattern_segment_, static_cast<uint16_t>(kTrackBytes * k));
    if (!store_track(memory_, store, track, &numbers[k])) return false;
  }
  assign_tracks(orders_, p, numbers, song_.order);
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
    in_.skip(skip_words_[s]);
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

  if (!skip_title(in_) || !read_sample_headers()) return false;
  bool orders_read = read_order_table(in_, &orders_);
  song_.song_length = orders_.song_length;
  song_.restart_position = orders_.restart_position;
  if (!orders_read) return false;
  // The old format has no tag: it has four channels.
  song_.channel_count = header_count_ == kSampleCount ? read_tag(in_) : 4;
  // The mixer has its ways for four and for eight channels only.
  if (song_.channel_count != 4 && song_.channel_count != 8) return false;
  for (int p = 0; p < orders_.pattern_count; ++p) {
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

bool SbLoad(SbSequencer& e, std::string_view file, int32_t offset) {
  SbRelease(e);
  e.song = SongData{};
  bool ok = with_module_file(e.m.dos(), file, offset, [&e](uint16_t handle) {
    Loader loader(e, handle);
    bool loaded = loader.run();
    loader.release_pattern_buffer();
    return loaded;
  });
  // The song always starts over at position 0 after its last: the module's own restart byte
  // is never used.
  e.song.restart_position = 0;
  e.song.loaded = ok;
  return ok;
}

void SbRelease(SbSequencer& e) {
  Dos& dos = e.m.dos();
  for (uint16_t* segment : {&e.song.sample_segment, &e.song.track_segment, &e.song.mix_segment}) {
    release_block(dos, segment);
  }
  e.song.loaded = false;
}

}  // namespace plovika
