// What plovika-play runs on the emulated PC: the intro's five music operations on the module,
// virtual time let run until the first pass of the song or the time limit is over.
#pragma once

#include "platform/machine.h"
#include "tools/play/module_check.h"
#include "tools/play/options.h"
#include "tools/play/wav_sink.h"

namespace plovika::play {

// The machine the player needs: the card of the options (a Sound Blaster at 220h, IRQ 7, DMA 1;
// the gus card at 240h, DMA 5), and the module's folder as the current directory.
MachineConfig player_config(const Options& o, const ModuleFile& mod);

// How long one pass may last when --seconds does not say: two hours of music, the last guard
// against a song whose end never comes.
inline constexpr Time kDefaultLimit = 2 * 3600 * kSecond;

enum class PlayEnd {
  kPassEnded,     // the first pass, or --seconds, is over
  kLoopsForEver,  // the song's whole state came back: it would play the same for ever
  kLimit,         // kDefaultLimit passed before the pass ended
  kInterrupted,   // a stop signal came (host::StopSignal says which)
};

// Plays the song on `m`. With `wav` the music's PCM is recorded there from its start to its
// stop. Throws std::runtime_error when the sound system does not start.
PlayEnd play_song(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav);

}  // namespace plovika::play
