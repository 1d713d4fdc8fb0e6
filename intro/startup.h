// The intro's text start-up: banner, processor check, the set-up switch, the busy pause.
#pragma once

#include <cstdint>
#include <span>

namespace plovika {
class Machine;
}

namespace plovika::intro {

// Writes the banner, an empty line, the makers, a line of tildes and an empty line.
void write_banner(Machine& m);
// The processor check with its prompt. Returns normally when the intro may go on; a refusal
// at the prompt ends the program with exit status 0.
void check_processor(Machine& m);
// True when the command tail (length byte, then the characters) holds "-s", "/s", "-S" or
// "/S" anywhere, also inside a longer word.
bool has_setup_switch(std::span<const uint8_t> tail);
// A fixed busy count of `units`; on the emulated machine it lets the time such a count takes
// on a 386 pass, about a millisecond per unit, so the banner stays readable for a moment.
void BusyDelay(Machine& m, uint16_t units);

}  // namespace plovika::intro
