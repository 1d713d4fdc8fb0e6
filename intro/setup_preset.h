// The set-up form's start from the environment: as the autodetection reads ULTRASND and
// BLASTER, except that a one-digit field is a decimal digit (0 when it is none).
#pragma once

#include <string>

#include "intro/sound_config.h"

namespace plovika {
class Machine;
}

namespace plovika::intro {

// The two variables' values, upper case and cut to the 20 characters that are read.
struct SetupEnvironment {
  std::string ultrasnd;
  std::string blaster;
};

SetupEnvironment read_setup_environment(Machine& m);

// Card 0 from ULTRASND, else card 1 or 2 from BLASTER, else card 3.
void preset_from_environment(const SetupEnvironment& env, SoundConfig& config);
// What choosing `card` on the form takes from the environment again: port and DMA channel of
// ULTRASND for card 0, port, IRQ and DMA channel of BLASTER for cards 1 and 2 (not the type).
void take_card_settings(const SetupEnvironment& env, SoundCard card, SoundConfig& config);

}  // namespace plovika::intro
