// The module load of the gus player, for the model: header, sample table, order
// tables, tracks and the samples' card addresses. The sample bytes themselves stay out: the
// model never plays them.
#include "tests/gus_model/model_song.h"

#include <algorithm>
#include <cstring>

namespace plovika::gus_model {
namespace {

constexpr size_t kHeaderBytes = 1084;
constexpr size_t kTagOffset = 1080;
constexpr uint32_t kLongestSample = 65534;

uint16_t be16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

GusSample read_sample_header(std::span<const uint8_t> header) {
  uint32_t words = be16(header, 22);
  GusSample s;
  // A length past 16 bits of bytes is the player's choice to make: it keeps the first 65,534.
  s.length = static_cast<uint16_t>(words < 2 ? 0 : std::min<uint32_t>(2 * words, kLongestSample));
  // Only the low four bits of a finetune byte mean anything.
  s.finetune = header[24] & 15;
  s.volume = std::min<uint16_t>(header[25], 64);
  s.loop_start = static_cast<uint16_t>(2 * be16(header, 26));
  s.loop_length = static_cast<uint16_t>(2 * be16(header, 28));
  return s;
}

// Each sample at the next multiple of 32, followed by the copies of its last byte.
void place_samples(ModelSong& song, bool dma) {
  uint32_t next = 0;
  for (GusSample& s : song.samples) {
    if (s.length == 0) continue;
    s.card_address = (next + 31) & ~31u;
    next = s.card_address + s.length + (dma ? 2 : 1);
  }
  song.next_card_address = next;
}

// The number of the track equal to `t`, appending it when it is new; -1 when the store is full.
int track_number(ModelSong& song, const Track& t) {
  auto found = std::find(song.tracks.begin(), song.tracks.end(), t);
  if (found != song.tracks.end()) return static_cast<int>(found - song.tracks.begin());
  if (song.tracks.size() == kGusMaxTracks) return -1;
  song.tracks.push_back(t);
  return static_cast<int>(song.tracks.size() - 1);
}

bool read_pattern(ModelSong& song, std::span<const uint8_t> cells, const uint8_t* orders,
                  int pattern) {
  for (int k = 0; k < song.channel_count; ++k) {
    Track t;
    for (int row = 0; row < 64; ++row) {
      std::memcpy(&t[4 * row], &cells[4 * (row * song.channel_count + k)], 4);
    }
    int number = track_number(song, t);
    if (number < 0) return false;
    for (int pos = 0; pos < kGusOrderPositions; ++pos) {
      if (orders[pos] == pattern) song.order[k][pos] = static_cast<uint8_t>(number);
    }
  }
  return true;
}

}  // namespace

int channels_of_tag(std::span<const uint8_t, 4> tag) {
  struct Known {
    const char* tag;
    int channels;
  };
  for (Known k : {Known{"M.K.", 4}, Known{"FLT4", 4}, Known{"6CHN", 6}, Known{"8CHN", 8},
                  Known{"FLT8", 8}, Known{"OCTA", 8}}) {
    if (std::memcmp(tag.data(), k.tag, 4) == 0) return k.channels;
  }
  return 0;
}

std::optional<ModelSong> load_model_song(std::span<const uint8_t> bytes, bool dma) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  ModelSong song;
  for (int n = 0; n < kGusSamples; ++n) {
    song.samples[n] = read_sample_header(bytes.subspan(20 + 30 * n, 30));
  }
  song.song_length = bytes[950];
  const uint8_t* orders = &bytes[952];
  int largest = *std::max_element(orders, orders + kGusOrderPositions);
  // An entry past the 128 positions cannot name a pattern of this song.
  if (largest >= kGusOrderPositions) return std::nullopt;
  song.channel_count = channels_of_tag(bytes.subspan<kTagOffset, 4>());
  if (song.channel_count == 0) return std::nullopt;
  size_t pattern_bytes = 64 * 4 * static_cast<size_t>(song.channel_count);
  if (bytes.size() < kHeaderBytes + (largest + 1) * pattern_bytes) return std::nullopt;
  for (int p = 0; p <= largest; ++p) {
    auto cells = bytes.subspan(kHeaderBytes + p * pattern_bytes, pattern_bytes);
    if (!read_pattern(song, cells, orders, p)) return std::nullopt;
  }
  place_samples(song, dma);
  return song;
}

}  // namespace plovika::gus_model
