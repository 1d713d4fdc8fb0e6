// The gus back-end: the music operations and what the song view reads from the
// player and the card.
#include "sound/gus/gus_backend.h"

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
  return {.period = c.period,
          .volume = static_cast<uint8_t>(c.volume),
          .sample = static_cast<uint8_t>(c.sample),
          .tick_in_row = static_cast<uint8_t>(c.ticks_in_row),
          .loop = PatternLoop{c.loop_start_row, c.loop_count}};
}

VoiceView GusBackend::voice(int k) {
  // Whether a voice still runs only the card knows: one that plays once stops by itself at the
  // sample's end. Its speed is what the update phase has just written to it.
  if (!player_.card().voice_runs(static_cast<uint8_t>(k))) return {};
  const uint16_t frequency = player_.seq().channel[k].frequency;
  return {.hz = uint64_t{frequency} / 2 * player_.card().update_rate() / kStepFraction,
          .playing = true};
}

}  // namespace plovika
