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
MachineConfig PlayerConfig(const Options& o, const ModuleFile& mod);

// Plays the song on `m`. With `wav` the music's PCM is recorded there from its start to its
// stop. Returns false when Ctrl-C cut it short. Throws std::runtime_error when the sound
// system does not start.
bool PlaySong(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav);

}  // namespace plovika::play
