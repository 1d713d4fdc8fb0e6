// A gus sequencer over a song written straight into its tables, stepped tick by tick
// without a card: channel k plays track k at position 0 unless a test sets other orders.
#pragma once

#include <gtest/gtest.h>

#include "fixtures/module_writer.h"
#include "platform/memory.h"
#include "sound/gus/gus_sequencer.h"

namespace plovika::test {

struct GusSequencerFixture {
  explicit GusSequencerFixture(int channels = 4) {
    GusSong& song = s.song;
    song.channel_count = static_cast<uint16_t>(channels);
    song.song_length = 1;
    song.track_count = static_cast<uint16_t>(channels);
    song.track_segment = memory.reserve(0x1000).segment;  // room for all 256 tracks
    for (int k = 0; k < channels; ++k) song.order[k][0] = static_cast<uint8_t>(k);
    sample(1) = {.card_address = 0x1000, .length = 2000, .volume = 40};
    s.frequency.build();
    GusSequencerStart(s);
  }

  GusSample& sample(int n) { return s.song.samples[n - 1]; }

  // The module's four bytes of a cell, in track `track` at `row`.
  void put_track(int track, int row, Cell c) {
    uint32_t at = linear(s.song.track_segment, static_cast<uint16_t>(256 * track + 4 * row));
    memory.write8(at, static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8 & 0x0F)));
    memory.write8(at + 1, static_cast<uint8_t>(c.period));
    memory.write8(at + 2, static_cast<uint8_t>((c.sample & 0x0F) << 4 | (c.effect & 0x0F)));
    memory.write8(at + 3, c.parameter);
  }
  void put(int channel, int row, Cell c) { put_track(channel, row, c); }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) GusSequencerTick(s);
  }
  // Plays up to and including the tick that reads `row` of the first position (speed 6).
  void to_row(int row) { tick(1 + 6 * row); }

  GusChannel& ch(int k = 0) { return s.channel[k]; }
  uint16_t v(uint16_t period) const { return s.frequency[period]; }

  Memory memory;
  GusSequencer s{memory};
};

}  // namespace plovika::test
