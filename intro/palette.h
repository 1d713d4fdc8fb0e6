// The colour table routines: whole palettes and single entries through the VGA's DAC ports,
// and the fades, each step paced by the vertical retrace.
#pragma once

#include <cstdint>

#include "platform/colour.h"

namespace plovika {
class Machine;
}

namespace plovika::intro {

inline constexpr uint8_t kComponentMax = 63;

void SetPalette(Machine& m, const Palette& palette);
Palette GetPalette(Machine& m);
void SetColor(Machine& m, uint8_t index, uint8_t r, uint8_t g, uint8_t b);
Rgb GetColor(Machine& m, uint8_t index);
void BlackPalette(Machine& m);

// 63 steps: every component above 0 drops by one, then a retrace, then the palette is written.
// Any palette ends black.
void FadeOut(Machine& m);

// 62 steps from the current palette towards `target`: at threshold t (62 down to 1) every
// component whose target is at least t and that is still below it rises by one. From black,
// every colour arrives in the last step together; a target of 63 ends at 62.
void FadeIn(Machine& m, const Palette& target);

// 64 passes raising every component of entries `first` to `last` that is below 63 by one:
// after 63 they are white, the 64th only waits and writes.
void FlashToWhite(Machine& m, uint8_t first, uint8_t last);

// Caption B is drawn only in the four colours that palette B adds, so it shows while palette B
// is loaded: from the text position where the switch to B comes to the one that switches back
// to A, 25 characters on, in the middle of the scroll text so that it comes round on every
// pass. Called once per frame with the scroll text position; a position that is neither
// leaves the palette alone.
inline constexpr uint16_t kPaletteBPosition = 331;
inline constexpr uint16_t kPaletteAPosition = 356;
void palette_switch_for_text_position(Machine& m, uint16_t position);

}  // namespace plovika::intro
