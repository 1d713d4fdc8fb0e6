// The goodbye: the end screen from the data tail rises into view in the 80 x 25 text mode as
// the empty page scrolls away, scan line by scan line and slowing down, through the CRTC's
// display start and preset row scan; then it moves to page 0 so DOS carries on below it.
#pragma once

#include <cstdint>

#include "formats/tail_layout.h"
#include "intro/tail_stream.h"

namespace plovika {
class Machine;
}

namespace plovika::intro {

inline constexpr uint16_t kEndScreenBytes = formats::kEndScreenBytes;
inline constexpr uint16_t kEndScreenScanLines = 400;
inline constexpr uint8_t kEndCursorRow = 23;

// Reads the end screen into text memory behind the visible page and closes the tail, scrolls
// it into view, copies it to page 0, puts the cursor at row 23, column 0 and sets the display
// start back to 0.
void ShowEndScreen(Machine& m, TailStream& tail);

// Moves the display down by `target` scan lines, one step per frame: a step of a 32nd of the
// way that is left, plus one line, so it slows down and always ends exactly on the target.
void SmoothScroll(Machine& m, uint16_t target);

}  // namespace plovika::intro
