// The command line of plovika-play.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound_card.h"

namespace plovika::play {

struct Options {
  std::vector<std::string> files;  // played in order
  std::string file;                // the one playing now
  SoundCard card = kCardGus;       // kCardGus, kCardSbPro, kCardSb or kCardNone
  uint16_t asked_rate = 22000;     // --rate, or its default
  // The rate the sound system is given: on the Sound Blaster the rate the card plays for
  // asked_rate (within the mixer's reach), which it plays exactly; elsewhere asked_rate.
  uint16_t rate = 22000;
  uint8_t volume = 255;
  bool rate_given = false;  // --rate was on the command line
  std::string wav;          // empty: play in real time; "-": standard output
  std::optional<double> seconds;
  std::optional<int> start;    // the order position to start at, counted from 1 as shown
  std::optional<int> stereo;   // Sound Blaster Pro: percent of the card's stereo separation
  std::optional<double> seek;  // seconds into the song where what is heard begins
  uint32_t muted = 0;          // channels --mute and --solo silence, bit k for channel k + 1
  double gain_db = 0;          // applied to the output samples
  bool loop = false;           // play on past the end of the first pass
  bool trace = false;
  bool quiet = false;    // no status line and no notes; errors and warnings still
  bool shuffle = false;  // the list in a random order, a new one each round
  bool repeat = false;   // the whole list again and again
  bool info = false;     // describe each module, and play none
  bool help = false;
  bool version = false;
};

// Whether the song renders as fast as it can (to a WAV file, or only for the trace) rather
// than playing in real time.
inline bool renders(const Options& o) { return !o.wav.empty() || o.trace; }

// Parses the arguments (without the program's name). On a mistake returns nothing with a
// one-line message in `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

// The text of --help.
const char* usage_text();

// The largest mixing rate whose output ring fits the Sound Blaster player's mix block.
uint16_t max_rate(SoundCard card);
inline constexpr uint16_t kMinRate = 4000;
// The longest --seconds: a day of music.
inline constexpr double kMaxSeconds = 24 * 3600;
// The range of --gain, in decibels.
inline constexpr double kMinGain = -24;
inline constexpr double kMaxGain = 12;

}  // namespace plovika::play
