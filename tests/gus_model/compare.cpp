// The comparison of a player with the model.
#include "tests/gus_model/compare.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace plovika::gus_model {
namespace {

using Fields = std::vector<std::pair<const char*, uint32_t>>;

// clang-format off
Fields channel_fields(const GusChannel& c) {
  // The order here is the order in which differences are reported, and a field left out is never
  // compared. Values are converted to uint32_t, so a negative one would be printed as a large
  // number.
  return {{"card_address", c.card_address},   {"frequency", c.frequency},
          {"volume", c.volume},               {"tick_start_volume", c.tick_start_volume},
          {"finetune_row", c.finetune_row},   {"loop_start", c.loop_start},
          {"loop_length", c.loop_length},     {"end", c.end},
          {"period", c.period},               {"effect", c.effect},
          {"parameter", c.parameter},         {"vibrato_position", c.vibrato_position},
          {"vibrato_depth", c.vibrato_depth}, {"vibrato_speed", c.vibrato_speed},
          {"portamento_target", c.portamento_target},
          {"portamento_speed", c.portamento_speed},
          {"ticks_in_row", c.ticks_in_row},   {"sample", c.sample},
          {"previous_sample", c.previous_sample},
          {"arpeggio[0]", c.arpeggio[0]},     {"arpeggio[1]", c.arpeggio[1]},
          {"arpeggio[2]", c.arpeggio[2]},     {"arpeggio_index", c.arpeggio_index},
          {"trigger", c.trigger},             {"pan", c.pan},
          {"voice_mode", c.voice_mode},       {"sample_offset", c.sample_offset},
          {"track_pointer", c.track_pointer}, {"loop_start_row", c.loop_start_row},
          {"loop_count", c.loop_count}};
}
// clang-format on

// clang-format off
Fields song_fields(const GusSongState& s) {
  // As with the channel fields, a new member of the song state has to be added here before the
  // comparison can notice it.
  return {{"speed", s.speed},           {"tick_countdown", s.tick_countdown},
          {"row", s.row},               {"next_order", s.next_order},
          {"break_row", s.break_row},   {"song_end", s.song_end},
          {"order", s.order},           {"delay_count", s.delay_count},
          {"delay_request", s.delay_request}, {"loop_jump", s.loop_jump},
          {"position_break", s.position_break}};
}
// clang-format on

std::string field_difference(const Fields& player, const Fields& model) {
  // Lists all the differing fields, joined by commas, not just the first. Fields are paired by
  // index, so both lists must come from the same builder function; the model's list is read up to
  // the player's length without a check.
  std::string out;
  for (size_t i = 0; i < player.size(); ++i) {
    if (player[i].second == model[i].second) continue;
    out += (out.empty() ? "" : ", ") + std::string(player[i].first) + ": player " +
           std::to_string(player[i].second) + " vs model " + std::to_string(model[i].second);
  }
  return out;
}

// Compares position by position over the shorter list, so a wrong operation is named before a
// difference in length. If one list is merely the beginning of the other, only the counts can tell
// them apart, as in "player made 1 ops, model 0". Both full lists are appended for context.
std::string ops_difference(const VoiceOps& player, const VoiceOps& model) {
  size_t n = std::min(player.size(), model.size());
  for (size_t i = 0; i < n; ++i) {
    if (player[i] == model[i]) continue;
    return "op " + std::to_string(i) + ": player " + describe(player[i]) + " vs model " +
           describe(model[i]) + "\n  player: " + describe(player) +
           "\n  model:  " + describe(model);
  }
  if (player.size() == model.size()) return "";
  return "player made " + std::to_string(player.size()) + " ops, model " +
         std::to_string(model.size()) + "\n  player: " + describe(player) +
         "\n  model:  " + describe(model);
}

// Answers the model's reads with what the player's reads of the same voice and register got,
// in the order the player made them.
VoiceReader replay_reads(const VoiceOps& player_ops) {
  std::map<std::pair<uint8_t, uint16_t>, std::vector<uint16_t>> reads;
  for (const VoiceOp& op : player_ops) {
    // Registers from 80h up are reads, such as 8Ah for the current position's high part, and their
    // operation holds the value that came back. A voice select is kept out because its value is no
    // answer to a read.
    if (op.reg >= 0x80 && op.reg != kSelect) reads[{op.voice, op.reg}].push_back(op.value);
  }
  // The counters sit behind a shared pointer because a lambda's captured values are const when it
  // is called. Copies of the reader also share one progress this way.
  auto next = std::make_shared<std::map<std::pair<uint8_t, uint16_t>, size_t>>();
  return [reads = std::move(reads), next](uint8_t voice, uint8_t reg) -> uint16_t {
    auto found = reads.find({voice, reg});
    // A read the player never made is answered with 0. If the player read 5 and then 7, a third
    // read by the model gets 7 again. The list found here holds at least one value, since an entry
    // is only made by adding one.
    if (found == reads.end()) return 0;
    size_t& i = (*next)[{voice, reg}];
    return i < found->second.size() ? found->second[i++] : found->second.back();
  };
}

// The registers of a sample change as the player writes them, and as the model does.
constexpr uint16_t kBoundsFirst[] = {0x04, 0x05, 0x02, 0x03, 0x0A, 0x0B};
// Must hold the same six registers as the list above, since each is looked up there when a change
// is reordered.
constexpr uint16_t kPositionFirst[] = {0x0A, 0x0B, 0x04, 0x05, 0x02, 0x03};
constexpr size_t kChangeOps = std::size(kBoundsFirst);

// Whether ops[at...] is the player's sample change on one voice, up to its voice control.
bool is_bounds_first_change(const VoiceOps& ops, size_t at) {
  // Seven operations are needed, the six writes and the voice control after them. This also keeps
  // the accesses below within the list.
  if (at + kChangeOps >= ops.size()) return false;
  for (size_t i = 0; i < kChangeOps; ++i) {
    if (ops[at + i].reg != kBoundsFirst[i] || ops[at + i].voice != ops[at].voice) return false;
  }
  const VoiceOp& control = ops[at + kChangeOps];
  return control.reg == 0x00 && control.voice == ops[at].voice;
}

// Returns the first kind of difference found, operations before song state before channels, or an
// empty string. Only the player's operations are brought into the model's form. A player without
// fields is done after its operations, as its song and channels mean nothing.
std::string compare(const Observation& player, const GusModel& model, Accepted accepted) {
  std::string ops = ops_difference(in_models_form(player.ops, accepted), model.ops());
  if (!ops.empty()) return ops;
  if (!player.has_fields) return "";
  std::string song = song_difference(player.song, model.song_state());
  if (!song.empty()) return "song state: " + song;
  for (int k = 0; k < model.channel_count(); ++k) {
    std::string ch = channel_difference(player.channels[k], model.channel(k));
    if (!ch.empty()) return "channel " + std::to_string(k) + ": " + ch;
  }
  return "";
}

}  // namespace

VoiceOps in_models_form(VoiceOps ops, Accepted accepted) {
  if (!accepted.bounds_before_position) return ops;
  for (size_t at = 0; at < ops.size(); ++at) {
    if (!is_bounds_first_change(ops, at)) continue;
    // The six operations are copied first because they are rewritten in place; without the copy,
    // later steps would read values already replaced.
    VoiceOps change(ops.begin() + at, ops.begin() + at + kChangeOps);
    for (size_t i = 0; i < kChangeOps; ++i) {
      // Finds where the wanted register stood in the player's order. The first one wanted is 0Ah,
      // at index 4 there, so ops[at] gets change[4].
      const auto from = std::find(std::begin(kBoundsFirst), std::end(kBoundsFirst),
                                  kPositionFirst[i]);
      ops[at + i] = change[static_cast<size_t>(from - std::begin(kBoundsFirst))];
    }
    // Moves on to the voice control write, and the loop's own step then goes past it, so a
    // finished change is not examined again.
    at += kChangeOps;
  }
  return ops;
}

std::string channel_difference(const GusChannel& player, const GusChannel& model) {
  return field_difference(channel_fields(player), channel_fields(model));
}

std::string song_difference(const GusSongState& player, const GusSongState& model) {
  return field_difference(song_fields(player), song_fields(model));
}

// The start is compared before any interrupt and reported as interrupt 0. After that both sides
// advance in lockstep and the run stops at the first difference, since later ones may only follow
// from it.
std::optional<Difference> first_difference(PlayerUnderTest& player, std::span<const uint8_t> module,
                                           bool dma, int interrupts, Accepted accepted) {
  GusModel model;
  model.load(module, dma);
  Observation started = player.start(module);
  model.GusStart();
  std::string what = compare(started, model, accepted);
  if (!what.empty()) return Difference{0, "at the start: " + what};
  for (int n = 1; n <= interrupts; ++n) {
    Observation seen = player.interrupt();
    // The player has to go first: its reads are the model's answers. A fresh reader for each
    // interrupt keeps leftover values from an earlier one out.
    model.set_reader(replay_reads(seen.ops));
    Phase phase = model.clock_interrupt();
    what = compare(seen, model, accepted);
    if (!what.empty())
      return Difference{n, std::string("interrupt ") + std::to_string(n) + " (" +
                               phase_name(phase) + "): " + what};
  }
  return std::nullopt;
}

Observation ModelPlayer::start(std::span<const uint8_t> module) {
  model_.load(module, dma_);
  model_.GusStart();
  interrupts_ = 0;
  return observe();
}

Observation ModelPlayer::interrupt() {
  // A voice that has got one byte further per interrupt since the start, to give reads an
  // answer that changes.
  model_.set_reader([n = interrupts_](uint8_t, uint8_t reg) -> uint16_t {
    // The count is split the way the card splits an address: at n = 300 the high part is 2 and the
    // low part 44 << 9 = 0x5800. The count is taken before it is raised, so the first interrupt
    // reads position 0.
    return reg == 0x8A ? static_cast<uint16_t>(n >> 7) : static_cast<uint16_t>(n << 9);
  });
  model_.clock_interrupt();
  // Raised before observing, so that tamper sees the same number that first_difference reports,
  // with 0 left for the start.
  ++interrupts_;
  return observe();
}

Observation ModelPlayer::observe() {
  Observation o;
  o.song = model_.song_state();
  for (int k = 0; k < model_.channel_count(); ++k) o.channels[k] = model_.channel(k);
  o.ops = model_.ops();
  // Runs last and on the copy, so a change shows in this one observation and does not disturb how
  // the model plays on. Channels beyond the model's count keep their defaults.
  if (tamper) tamper(interrupts_, o);
  return o;
}

}  // namespace plovika::gus_model
