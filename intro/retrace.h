// The frame clock: waits for the end of the next vertical retrace.
#pragma once

namespace plovika {
class Machine;
}

namespace plovika::intro {

// Reads the VGA input status until the vertical retrace bit is set, then until it is clear
// again, so the wait ends when the display starts a new frame.
void WaitRetrace(Machine& m);

}  // namespace plovika::intro
