// The card types of the sound system. The intro's set-up, its sound operations, the player
// command and the emulated machine's choice of fitted card all speak in these values, so they
// live at the bottom where every layer may include them.
#pragma once

#include <cstdint>

namespace plovika {

// The byte the sound operations are told. Any value other than 0 and 3 is taken as a Sound
// Blaster, so the type is an open byte rather than a closed set.
enum SoundCard : uint8_t {
  kCardGus = 0,    // gus card
  kCardSbPro = 1,  // Sound Blaster Pro or 16: stereo output
  kCardSb = 2,     // Sound Blaster: mono output
  kCardNone = 3,   // no sound: every sound operation does nothing
};

// Whether the card type names one of the two Sound Blaster models the machine can fit.
inline bool is_sound_blaster(SoundCard card) { return card == kCardSbPro || card == kCardSb; }

}  // namespace plovika
