// The window's keys: SDL's key positions (scancodes, which name a key by where it sits) onto
// the PC keyboard's.
#pragma once

#include <SDL.h>

#include "host/key_codes.h"

namespace plovika::host {

// The PC key at SDL's position `s`, or null for a key the PC's keyboard does not have.
const ScanKey* window_key(SDL_Scancode s);

}  // namespace plovika::host
