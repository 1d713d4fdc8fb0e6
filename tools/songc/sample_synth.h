// Deterministic synthesis of the song's samples: 8-bit signed data made from a handful of
// parameters, so that every byte of the module is ours and can be made again.
//
// Every synth takes:
//   note C-2      the note the sample is written for: its playback rate (3,579,540 / period)
//                 is the rate at which times in seconds and frequencies in Hz are meant
//   peak 127      the largest sample value after normalising, 1..127
//   seed 1        start of the noise generator
//
// tone     additive synthesis, one loop of whole periods at the end of the sample:
//   cycle 32        samples per period of the fundamental (32: a C at note C-x)
//   loop-cycles 64  periods of the fundamental in the loop; 0 = no loop
//   wave saw        saw, square, pulse, triangle or sine; pulse takes width 0..0.5
//   harmonics 15    highest harmonic
//   ratios 1        partials of a chord sample, as frequency ratios to the fundamental
//   voices 1        detuned copies of every partial, spread over detune cents
//   detune 0        (each rounded to whole periods per loop, so the loop closes exactly)
//   attack 0.005    seconds of rising level
//   sustain 1       level at the loop; the level falls to it over the rest of the part
//                   before the loop, which also takes the brightness from bright to
//                   bright-end (harmonic number where a gentle low-pass sits)
//   drive 0         soft saturation
// kick     sine with falling pitch: pitch-start, pitch-end (Hz), pitch-decay, decay (s),
//          click (level of a noise click), drive
// snare    tone (Hz) with tone-decay, noise with noise-decay through highpass (Hz),
//          tone-level, noise-level, drive
// metal    hats and cymbals: six detuned square waves (pitch) and noise (noise-level),
//          through highpass (Hz), attack and decay (s)
// sweep    noise through a resonant band-pass moving from `from` to `to` (Hz) with
//          resonance 0..1, level swelling over the sample (swell: exponent of the rise)
//
// The drums and the sweep end with a short fade, so they finish at zero whatever their
// length; a longer length gives a longer natural tail.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/songc/song.h"

namespace plovika::songc {

struct SampleData {
  std::vector<int8_t> bytes;
  int loop_start = 0;   // bytes
  int loop_length = 0;  // bytes; 0 = no loop
};

// Makes `length` bytes for the sample; adds a problem for every bad parameter.
SampleData synthesize(const SampleDef& def, int length, std::vector<Diagnostic>& problems);

}  // namespace plovika::songc
