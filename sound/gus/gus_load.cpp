// GusLoad: the headers and pattern data through the buffered reader, each distinct channel
// column stored once with its cells as the module holds them, then the sample data read
// straight from the file into a 64 KB-aligned staging area and uploaded into card memory.
#include "sound/gus/gus_load.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/gus/gus_card.h"
#include "sound/module_load.h"
#include "sound/module_reader.h"

namespace plovika {
namespace {

constexpr uint16_t kTrackStoreParagraphs = kGusMaxTracks * kGusTrackBytes / 16;  // 64 KB
constexpr uint16_t kPatternParagraphs = kGusMaxChannels * kGusTrackBytes / 16;   // 8 KB
constexpr uint16_t kStagingParagraphs = 131072 / 16;
constexpr uint32_t kStagingAlign = 65536;
constexpr uint32_t kSampleAlign = 32;

class GusLoader {
 public:
  GusLoader(GusCard& card, GusSong& song, uint16_t handle)
      : card_(card),
        song_(song),
        memory_(card.machine().memory()),
        dos_(card.machine().dos()),
        handle_(handle),
        in_(dos_, handle),
        header_count_(module_samples(dos_, handle)) {}
  bool run();

 private:
  bool read_headers();
  bool read_pattern(int p);
  void return_to_reader_position();
  void upload_samples(uint32_t working);
  void upload_sample(GusSample& s, uint32_t working);
  void skip_file_bytes(uint32_t bytes);

  GusCard& card_;
  GusSong& song_;
  Memory& memory_;
  Dos& dos_;
  uint16_t handle_;
  ModuleReader in_;
  int header_count_;  // the sample headers in the file; the samples behind them stay empty
  OrderTable orders_;
  uint16_t skip_words_[kGusSamples] = {};  // file data of each sample that is not kept
};

bool GusLoader::read_headers() {
  if (!skip_title(in_)) return false;
  for (int i = 0; i < header_count_; ++i) {
    SampleHeader h;
    if (!read_sample_header(in_, &h)) return false;
    // The loop stays as the file gives it, in 16 bits; the playback decides what it plays.
    song_.samples[i] = {.length = h.length,
                        .volume = h.volume,
                        .finetune = h.finetune,
                        .loop_start = static_cast<uint16_t>(h.loop_start),
                        .loop_length = static_cast<uint16_t>(h.loop_length)};
    skip_words_[i] = h.skip_words;
  }
  bool orders_read = read_order_table(in_, &orders_);
  song_.song_length = orders_.song_length;
  song_.restart_position = orders_.restart_position;
  if (!orders_read) return false;
  // The old format has no tag: it has four channels.
  const uint16_t channels = header_count_ == kGusSamples ? read_tag(in_) : 4;
  if (channels == 0) return false;
  song_.channel_count = channels;
  // Beyond 14 channels the card runs a voice for each, and updates them all less often.
  card_.set_active_voices(std::max<int>(kGusActiveVoices, channels));
  song_.pattern_size = static_cast<uint16_t>(kGusTrackBytes * channels);
  return true;
}

bool GusLoader::read_pattern(int p) {
  const uint32_t buffer = linear(song_.pattern_segment, 0);
  for (int row = 0; row < 64; ++row) {
    for (int k = 0; k < song_.channel_count; ++k) {
      uint32_t at = buffer + kGusTrackBytes * k + 4 * row;
      if (!in_.read_two_words(memory_.at(at))) return false;
    }
  }
  uint8_t numbers[kGusMaxChannels] = {};
  TrackStore store{song_.track_segment, &song_.track_count, kGusMaxTracks};
  for (int k = 0; k < song_.channel_count; ++k) {
    if (!store_track(memory_, store, memory_.at(buffer + kGusTrackBytes * k), &numbers[k])) {
      return false;
    }
  }
  assign_tracks(orders_, p, numbers, song_.order);
  return true;
}

// The sample data are read past the buffered reader: the file goes back to the first byte
// the reader has not handed out.
void GusLoader::return_to_reader_position() {
  if (uint32_t unread = in_.unread()) {
    dos_.seek(handle_, -static_cast<int32_t>(unread), SeekFrom::kCurrent);
  }
}

void GusLoader::skip_file_bytes(uint32_t bytes) {
  if (bytes != 0) dos_.seek(handle_, static_cast<int32_t>(bytes), SeekFrom::kCurrent);
}

void GusLoader::upload_sample(GusSample& s, uint32_t working) {
  const uint32_t address = (song_.next_card_address + kSampleAlign - 1) & ~(kSampleAlign - 1);
  const uint32_t copies = card_.uploads_by_dma() ? 2 : 1;
  if (address + s.length + copies > kGusCardMemory) {
    // The card holds no more: the sample stays empty rather than have a voice play past the
    // end of card memory.
    skip_file_bytes(s.length);
    s = GusSample{};
    return;
  }
  DosResult r = dos_.read(handle_, memory_.at(working), s.length);
  uint32_t got = r.ok() ? r.value : 0;
  // A file that ends inside the sample data leaves silence, not what the buffer held before.
  std::memset(memory_.at(working + got), 0, s.length - got);
  s.card_address = address;
  song_.next_card_address = card_.GusUpload(working, s.length / 2u, address);
}

void GusLoader::upload_samples(uint32_t working) {
  card_.GusReset();
  song_.next_card_address = 0;
  for (int i = 0; i < kGusSamples; ++i) {
    if (song_.samples[i].length != 0) upload_sample(song_.samples[i], working);
    skip_file_bytes(2u * skip_words_[i]);
  }
}

bool GusLoader::run() {
  song_.track_segment = reserve_block(dos_, kTrackStoreParagraphs);
  song_.pattern_segment = reserve_block(dos_, kPatternParagraphs);
  if (song_.track_segment == 0 || song_.pattern_segment == 0) return false;
  if (!read_headers()) return false;
  song_.track_count = 0;
  for (int p = 0; p < orders_.pattern_count; ++p) {
    if (!read_pattern(p)) return false;
  }
  // The small blocks shrink before the large one is asked for.
  release_block(dos_, &song_.pattern_segment);
  dos_.resize(song_.track_segment, static_cast<uint16_t>(song_.track_count * kGusTrackBytes / 16));
  return_to_reader_position();
  song_.staging_segment = reserve_block(dos_, kStagingParagraphs);
  if (song_.staging_segment == 0) return false;
  // One sample of up to 64 KB (and its two copies) never crosses a 64 KB page of the
  // computer's memory, which a DMA transfer cannot.
  const uint32_t start = linear(song_.staging_segment, 0);
  const uint32_t working = (start + kStagingAlign - 1) & ~(kStagingAlign - 1);
  upload_samples(working);
  release_block(dos_, &song_.staging_segment);
  song_.loaded = true;
  return true;
}

}  // namespace

bool GusLoad(GusCard& card, GusSong& song, std::string_view file, int32_t offset) {
  Dos& dos = card.machine().dos();
  // A song loaded before gives its blocks back, or they would stay reserved for good.
  gus_release_blocks(dos, song);
  song = GusSong{};
  bool ok = with_module_file(dos, file, offset,
                             [&](uint16_t handle) { return GusLoader(card, song, handle).run(); });
  song.restart_position = 0;
  return ok;
}

void gus_release_blocks(Dos& dos, GusSong& song) {
  for (uint16_t* segment : {&song.staging_segment, &song.pattern_segment, &song.track_segment}) {
    release_block(dos, segment);
  }
}

}  // namespace plovika
