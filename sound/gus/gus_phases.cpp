// The two voice phases after a tick: the ramp-down of voices about to restart, and the update
// that hands every channel's state to its voice and starts the tick's new notes together.
#include <algorithm>

#include "sound/gus/gus_player.h"

namespace plovika {

namespace {

// Voices that restart or change sample at the update phase: their old sound fades out first.
bool about_to_restart(const GusChannel& c) {
  switch (c.trigger) {
    case kGusTriggerNote:
      return true;
    case kGusTriggerSample:
      return c.sample != c.previous_sample;
    default:
      return c.sample_offset != 0;
  }
}

bool changed_sample(const GusChannel& c) { return c.sample != c.previous_sample; }

}  // namespace

uint16_t GusPlayer::card_volume(int k, uint16_t channel_volume) const {
  if (muted_ >> k & 1) return GusVolumeTable[0];
  // A channel never passes 64, so the index stays below 64; the clamp only guards the table.
  int index = channel_volume * music_volume_ / 256;
  return GusVolumeTable[static_cast<size_t>(std::min(index, 64))];
}

void GusPlayer::ramp_down_phase() {
  if (seq_.state.song_end) {
    seq_.state.next_order = 0;
    for (GusChannel& c : seq_.channel) {
      c.volume = 0;
      c.tick_start_volume = 0;
      c.period = 0;
      c.frequency = 0;
    }
  }
  for (int k = 0; k < seq_.song.channel_count; ++k) {
    GusChannel& c = seq_.channel[k];
    card_.select_voice(static_cast<uint8_t>(k));
    if (!about_to_restart(c)) continue;
    uint16_t from = card_volume(k, c.tick_start_volume);
    c.tick_start_volume = 0;
    card_.ramp_volume(from, GusVolumeTable[0]);
  }
}

void GusPlayer::start_voice_at(const GusChannel& c, uint16_t offset) {
  card_.set_current_address(c.card_address + offset);
}

void GusPlayer::set_sample_bounds(const GusChannel& c) {
  card_.set_end_address(c.card_address + c.end);
  card_.set_loop_start(c.card_address + c.loop_start);
}

// A new sample without a note goes on from where the old one had got to, measured from the
// old sample's start. A channel that had no sample before starts the new one at its beginning.
// The new bounds go in before the new position: the voice still runs, and a position past the
// old sample's end would stop it there (or send it round the old loop) at the chip's next update.
void GusPlayer::continue_new_sample(GusChannel& c) {
  uint16_t reached = 0;
  if (c.previous_sample != 0) {
    uint32_t old_start = seq_.song.samples[c.previous_sample - 1].card_address;
    reached = static_cast<uint16_t>(card_.current_address_low16() -
                                    static_cast<uint16_t>(old_start));
  }
  if (reached >= c.end) reached = gus_last_byte(c);
  if (c.sample_offset == 0) c.sample_offset = reached;
  set_sample_bounds(c);
  start_voice_at(c, c.sample_offset);
  card_.set_voice_control(static_cast<uint8_t>(c.voice_mode));
  card_.wait();
}

void GusPlayer::update_voice(GusChannel& c) {
  uint8_t wanted = c.pan & 0x0F;
  if (wanted != c.pan >> 4) {
    c.pan = static_cast<uint8_t>(wanted << 4 | wanted);
    card_.write8(gus_reg::kPan, wanted);
  }
  if (c.trigger == kGusTriggerNote) {
    card_.set_voice_control(kGusVoiceStop);
    card_.wait();
    start_voice_at(c, c.sample_offset);
    if (changed_sample(c)) {
      set_sample_bounds(c);
      card_.set_voice_control(kGusVoiceStop);
    }
  } else if (c.trigger == kGusTriggerSample) {
    if (changed_sample(c)) continue_new_sample(c);
  } else if (c.sample_offset != 0) {
    start_voice_at(c, c.sample_offset);  // the playing voice jumps there
  }
  const auto k = static_cast<int>(&c - seq_.channel);
  uint16_t from = card_volume(k, c.tick_start_volume);
  uint16_t to = card_volume(k, c.volume);
  if (from >> 8 == to >> 8) {
    card_.set_volume(to);
  } else {
    card_.ramp_volume(from, to);
  }
  card_.write16(gus_reg::kFrequency, c.frequency);
}

void GusPlayer::start_notes() {
  for (int k = 0; k < seq_.song.channel_count; ++k) {
    GusChannel& c = seq_.channel[k];
    card_.select_voice(static_cast<uint8_t>(k));
    if (c.trigger == kGusTriggerNote) {
      card_.set_voice_control(static_cast<uint8_t>(c.voice_mode));
      card_.wait();
    }
  }
  for (int k = 0; k < seq_.song.channel_count; ++k) {
    seq_.channel[k].trigger = kGusTriggerNone;
    seq_.channel[k].sample_offset = 0;
  }
}

void GusPlayer::update_phase() {
  for (int k = 0; k < seq_.song.channel_count; ++k) {
    card_.select_voice(static_cast<uint8_t>(k));
    update_voice(seq_.channel[k]);
  }
  start_notes();
  // Neither phase comes round again before the next tick: a count far beyond them, 16 and up
  // for a song of fewer than four channels too (2 or 4 would reach the phases again), and one
  // that does not wrap round to 0 in 16 bits for a song of 16 channels or more.
  phase_counter_ = static_cast<uint16_t>(1u << std::clamp<int>(seq_.song.channel_count, 4, 15));
  if (after_update_) after_update_();
}

}  // namespace plovika
