// The player's GusLoad beside the model's load, on random 4-, 6- and 8-channel modules, by DMA
// and by programmed I/O: channel count, song length, order tables, every track's bytes and
// every sample's fields and card address.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fixtures/module_writer.h"
#include "platform/machine.h"
#include "sound/gus/gus_card.h"
#include "sound/gus/gus_load.h"
#include "tests/gus_model/model_song.h"
#include "tests/gus_model/random_module.h"

namespace plovika::gus_model {
namespace {

// Loads the same bytes with the model and with GusLoad on a Machine, then requires both songs to
// match field by field. The player's tracks are compared where they lie in the machine's memory,
// so that memory must stay allocated until the comparison ends.
constexpr uint16_t kPort = 0x240;

void expect_same_song(const GusSong& got, Memory& memory, const ModelSong& want) {
  EXPECT_EQ(got.channel_count, want.channel_count);
  EXPECT_EQ(got.song_length, want.song_length);
  // Covers channels the module lacks and positions past the song length too, so their entries must
  // also match.
  for (int k = 0; k < kGusMaxChannels; ++k) {
    for (int i = 0; i < kGusOrderPositions; ++i) {
      ASSERT_EQ(got.order[k][i], want.order[k][i]) << "channel " << k << " position " << i;
    }
  }
  // Has to stop on a mismatch, since the loop below indexes want.tracks by the player's count.
  ASSERT_EQ(got.track_count, want.tracks.size());
  for (int n = 0; n < got.track_count; ++n) {
    const uint8_t* track = memory.at(got.track_segment, static_cast<uint16_t>(kGusTrackBytes * n));
    EXPECT_TRUE(std::equal(want.tracks[n].begin(), want.tracks[n].end(), track)) << "track " << n;
  }
  for (int s = 0; s < kGusSamples; ++s) {
    const GusSample& a = got.samples[s];
    const GusSample& b = want.samples[s];
    EXPECT_EQ(a.card_address, b.card_address) << "sample " << s + 1;
    EXPECT_EQ(a.length, b.length) << "sample " << s + 1;
    EXPECT_EQ(a.volume, b.volume) << "sample " << s + 1;
    EXPECT_EQ(a.finetune, b.finetune) << "sample " << s + 1;
    EXPECT_EQ(a.loop_start, b.loop_start) << "sample " << s + 1;
    EXPECT_EQ(a.loop_length, b.loop_length) << "sample " << s + 1;
  }
  // Shows differences in upload size after the last sample, which no later sample address would
  // reveal.
  EXPECT_EQ(got.next_card_address, want.next_card_address);
}

TEST(LoadAgreement, GusLoadFillsTheSongAsTheModelLoadsIt) {
  for (int channels : {4, 6, 8}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      // 5 is a 16-bit DMA channel, 1 an 8-bit one, and 0 selects programmed I/O. The model learns
      // only whether DMA is used, so 5 and 1 must give the same song.
      for (uint16_t dma : {uint16_t{5}, uint16_t{1}, uint16_t{0}}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, seed " + std::to_string(seed) +
                     ", dma " + std::to_string(dma));
        const std::vector<uint8_t> bytes = random_module(channels, seed);
        std::optional<ModelSong> want = load_model_song(bytes, dma != 0);
        ASSERT_TRUE(want);
        test::TempModule file(bytes);
        MachineConfig config = file.config();
        config.gus = true;
        config.gus_port = kPort;
        config.gus_dma = static_cast<uint8_t>(dma);
        Machine m(config);
        GusCard card(m);
        card.configure(kPort, dma);
        GusSong song;
        ASSERT_TRUE(GusLoad(card, song, file.name(), file.offset()));
        // A failed ASSERT inside returns only from the helper, so the blocks are still released
        // afterwards.
        expect_same_song(song, m.memory(), *want);
        gus_release_blocks(m.dos(), song);
      }
    }
  }
}

}  // namespace
}  // namespace plovika::gus_model
