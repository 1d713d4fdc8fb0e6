// The module player's page: the modules the page hands over, and the browser's turn while a
// module renders as fast as the machine goes. Nothing here knows the player itself.
#pragma once

#include <string>

#include "platform/time.h"

namespace plovika::host::web {

struct ModuleRequest {
  std::string path;   // the module file, in the program's file system
  std::string card;   // as the player's --card names it
  bool save = false;  // render it to a WAV file rather than play it
  // Play it and stop with an internal error inside the machine: how the page's test sees that
  // such an error ends only its song.
  bool fault = false;
};

// Yields to the browser until the page hands over a module.
ModuleRequest wait_for_module();

// For a machine that is not held to real time: gives the browser its turn every few
// milliseconds of real time, and stops the machine (MachineStopped) when the page asks.
// True when it gave a turn.
bool give_page_its_turn(Time now);

// Gives the browser its turn for a while, as a paused play waits; stops the machine
// (MachineStopped) when the page asks.
void wait_for_page();

}  // namespace plovika::host::web
