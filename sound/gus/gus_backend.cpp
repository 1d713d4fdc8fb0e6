// The hardware-voice back-end: the music operations and what the song view reads from the
// player and the card.
#include "sound/gus/gus_backend.h"

#include "platform/gf1.h"
#include "platform/machine.h"
#include "sound/gus/gus_load.h"

namespace plovika {

namespace {

// The chip steps a voice by bits 15-1 of its frequency register, in 1/512 of a byte, once per
// update; bit 0 is not read.
constexpr uint32_t kStepFraction = 512;

}  // namespace

void GusBackend::init(uint16_t port, uint8_t dma, uint16_t, uint8_t, uint8_t) {
  player_.GusInit(port, dma);
}

bool GusBackend::load(std::string_view file, int32_t offset) {
  return GusLoad(player_.card(), player_.seq().song, file, offset);
}

const Gf1* GusBackend::chip() const {
  const Gf1* gf1 = m_.gf1();
  return gf1 && gf1->port() == player_.card().port() ? gf1 : nullptr;
}

SongPosition GusBackend::position() const {
  const GusSequencer& s = player_.seq();
  return {.order = static_cast<uint8_t>(s.report.order),
          .row = static_cast<uint8_t>(s.report.row),
          .tick_in_row = static_cast<uint8_t>(s.state.speed - s.state.tick_countdown),
          .row_read = s.report.row_read,
          .loop_jump = s.report.loop_jump,
          .loop_target = s.report.loop_target,
          .song_ended = s.state.song_end,
          .jump_taken = s.report.jump_taken,
          .speed = static_cast<uint8_t>(s.state.speed),
          .tempo = static_cast<uint16_t>(s.tick_step >> kGusTickStepShift)};
}

ChannelView GusBackend::channel(int k) const {
  const GusChannel& c = player_.seq().channel[k];
  ChannelView v{.period = c.period,
                .volume = static_cast<uint8_t>(c.volume),
                .sample = static_cast<uint8_t>(c.sample),
                .tick_in_row = static_cast<uint8_t>(c.ticks_in_row),
                .loop = PatternLoop{c.loop_start_row, c.loop_count}};
  // Whether a voice still runs only the chip knows: one that plays once stops by itself at the
  // sample's end, and reading it back through the ports would take bus time the song does not.
  // Its speed is what the update phase has just written to it.
  if (const Gf1* gf1 = chip()) v.playing = Gf1::runs(gf1->voice(k));
  if (v.playing) v.hz = uint64_t{c.frequency} / 2 * player_.card().update_rate() / kStepFraction;
  return v;
}

}  // namespace plovika
