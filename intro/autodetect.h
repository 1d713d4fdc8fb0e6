// The sound card from the environment variables the cards' installers leave behind: ULTRASND
// for the gus card, BLASTER for a Sound Blaster. No hardware is probed.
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
// The character at 1-based `position` of a variable's value (a blank past its end), the
// `count` characters from `first`, and the value cut to the 20 characters that are read.
char env_char(const std::string& value, size_t position);
std::string env_field(const std::string& value, size_t first, size_t count);
std::string cut_env_value(std::string value);
// Fills `config` from ULTRASND or BLASTER and reports the card on the console.
void Autodetect(Machine& m, SoundConfig& config);

}  // namespace plovika::intro
