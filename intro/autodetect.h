// The sound card from the environment variables the cards' installers leave behind: ULTRASND
// for the hardware-voice card, BLASTER for a Sound Blaster. No hardware is probed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "intro/sound_config.h"

namespace plovika {
class Machine;
}

namespace plovika::intro {

// The value of an environment variable, upper-cased (at most 255 characters), or "" when the
// name is not found. The name may match anywhere in the block, even inside another entry.
std::string ReadEnvVar(Machine& m, std::string_view name);
// "$" and up to three characters read as a hexadecimal number; 0 when they are not one.
int16_t ParseHexPort(std::string_view chars);
// Fills `config` from ULTRASND or BLASTER and reports the card on the console.
void Autodetect(Machine& m, SoundConfig& config);

}  // namespace plovika::intro
