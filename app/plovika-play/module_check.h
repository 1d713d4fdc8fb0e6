// The checks plovika-play makes before it starts: the file exists, can be read, is a module of
// a format the card's player knows, and that player's loader takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sound_card.h"

namespace plovika::play {

struct ModuleFile {
  std::string dir;    // becomes the machine's current directory
  std::string name;   // the name the DOS layer opens there
  int32_t size = 0;   // the whole file is the module: offset -size
  std::string title;  // from the module's header, blanks for unprintable bytes
  int channels = 0;
  int samples = 0;      // the sample headers: 31, or 15 in an old Soundtracker module
  std::string format;   // the tag in quotes, or the old format's name
  std::string warning;  // what is wrong with a module the loader still takes; empty if none
};

// For the player of `card` (no card: the Sound Blaster player's song runs). On failure returns
// nothing with the reason in `reason` (without the file's name).
std::optional<ModuleFile> check_module(const std::string& path, SoundCard card,
                                       std::string& reason);

}  // namespace plovika::play
