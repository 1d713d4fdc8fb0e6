// The command line of plovika-play.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound_card.h"

namespace plovika::play {

struct Options {
  std::string file;
  SoundCard card = kCardGus;  // kCardGus, kCardSbPro, kCardSb or kCardNone
  uint16_t rate = 22000;  // mixing rate in Hz, for the Sound Blaster
  uint8_t volume = 255;
  std::string wav;        // empty: play in real time
  std::optional<double> seconds;
  bool trace = false;
  bool help = false;
};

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

}  // namespace plovika::play
