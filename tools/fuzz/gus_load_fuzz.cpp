// Fuzz target: any bytes as a module file, loaded for the gus player into the
// emulated card's memory. Besides the sanitizers' own checks it traps when the song leaves
// the ranges the player relies on, when a sample and its copies do not lie inside card memory
// as placed, or when the release leaves a block or a file behind.
#include <cstdint>
#include <optional>

#include "platform/dos.h"
#include "platform/gus.h"
#include "platform/machine.h"
#include "sound/gus/gus_card.h"
#include "sound/gus/gus_load.h"
#include "tools/fuzz/fuzz_file.h"

namespace plovika {
namespace {

using fuzz::check;

constexpr uint16_t kPort = 0x240;
// Programmed I/O is slow to emulate, so it gets one input in four; 2 stands for the channels
// that fall back to it.
constexpr uint16_t kChannels[] = {5, 1, 0, 2, 7, 3, 6, 5};

void check_samples(const GusSong& song, const GusCard& card, Gus& gus) {
  const uint32_t copies = card.uploads_by_dma() ? 2 : 1;
  uint32_t free_from = 0;
  for (const GusSample& s : song.samples) {
    check(s.volume <= 64 && s.finetune <= 15);
    if (s.length == 0) {
      check(s.card_address == 0);
      continue;
    }
    check(s.card_address % 32 == 0 && s.card_address >= free_from);
    free_from = s.card_address + s.length + copies;
    check(free_from <= kGusCardMemory);
    const uint8_t last = gus.peek(s.card_address + s.length - 1);
    for (uint32_t i = 0; i < copies; ++i) check(gus.peek(s.card_address + s.length + i) == last);
  }
  check(song.next_card_address == free_from);
}

void check_song(const GusSong& song) {
  check(song.channel_count >= 1 && song.channel_count <= kGusMaxChannels);
  check(song.pattern_size == 256 * song.channel_count);
  check(song.track_count >= 1 && song.track_count <= kGusMaxTracks);
  check(song.restart_position == 0);
  for (int k = 0; k < kGusMaxChannels; ++k) {
    for (int i = 0; i < kGusOrderPositions; ++i) {
      check(song.order[k][i] < song.track_count);
      if (k >= song.channel_count) check(song.order[k][i] == 0);
    }
  }
  check(song.pattern_segment == 0 && song.staging_segment == 0);
}

}  // namespace
}  // namespace plovika

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika;
  std::optional<MachineConfig> config = fuzz::input_machine(data, size);
  if (!config) return 0;
  // The loader skips the title, so its first byte chooses the DMA channel.
  const uint16_t dma = kChannels[size > 0 ? data[0] % 8 : 0];
  config->gus = true;
  config->gus_port = kPort;
  config->gus_dma = static_cast<uint8_t>(dma);
  Machine m(*config);
  GusCard card(m);
  card.configure(kPort, dma);
  GusSong song;
  const bool loaded = GusLoad(card, song, fuzz::kFileName, -static_cast<int32_t>(size));
  check(loaded == song.loaded);
  check(m.dos().open_files() == 0);
  if (loaded) {
    check_song(song);
    check_samples(song, card, *m.gus());
    check(m.memory().blocks_in_use() == 1);
  }
  gus_release_blocks(m.dos(), song);
  check(m.memory().blocks_in_use() == 0);
  return 0;
}
