// The manual set-up screen that the "-s" switch asks for: the 80 x 50 form on the machine,
// its colours and characters, and the keys read from DOS until OK or CANCEL.
#pragma once

#include <cstdint>

#include "intro/sound_config.h"

namespace plovika {
class Machine;
}

namespace plovika::intro {

// Fills `config` and returns when OK is chosen; CANCEL or Esc switch back to the 80 x 25
// text mode and end the program with exit status 1, writing nothing.
void SetupScreen(Machine& m, SoundConfig& config);

// The colour rounding of the form's tinted entries: component x numerator / 60, halves away
// from zero.
uint8_t tint_component(uint8_t component, int numerator);

}  // namespace plovika::intro
