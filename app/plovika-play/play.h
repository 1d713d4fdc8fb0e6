// What plovika-play runs on the emulated PC: the intro's five music operations on the module,
// virtual time let run until the first pass of the song or the time limit is over.
#pragma once

#include <functional>

#include "app/plovika-play/module_check.h"
#include "app/plovika-play/options.h"
#include "app/plovika-play/terminal_keys.h"
#include "app/plovika-play/wav_sink.h"
#include "platform/machine.h"

namespace plovika::play {

// The machine the player needs: the card of the options (a Sound Blaster at 220h, IRQ 7, DMA 1;
// the gus card at 240h, DMA 5), and the module's folder as the current directory.
MachineConfig player_config(const Options& o, const ModuleFile& mod);

// How long one pass may last when --seconds does not say: two hours of music, the last guard
// against a song whose end never comes.
inline constexpr Time kDefaultLimit = 2 * 3600 * kSecond;

// How long --loop plays when --seconds does not say: thirty days of music.
inline constexpr Time kLoopLimit = 30 * 24 * 3600 * kSecond;

enum class PlayEnd {
  kPassEnded,     // the first pass, or --seconds, is over
  kLoopsForEver,  // the song's whole state came back: it would play the same for ever
  kLimit,         // kDefaultLimit passed before the pass ended
  kInterrupted,   // a stop signal came (host::StopSignal says which)
  kQuit,          // the listener quit (q or Esc)
  kNext,          // the listener asked for the next file (n)
  kSeek,          // the listener asked for another time in the song: it plays again from there
};

struct PlayResult {
  PlayEnd end = PlayEnd::kPassEnded;
  Time length = 0;     // of the music played
  double seek = 0;     // kSeek: the seconds into the song asked for
  uint32_t muted = 0;  // the channels silent when the play ended
};

// Where the song is: its position, of how many, the row, and the seconds played.
struct SongPlace {
  int order = 0;
  int song_length = 0;
  int row = 0;
  double seconds = 0;
};

// How the play is shown and steered: the status line with the first pass's length, the keys.
struct PlayTerminal {
  bool quiet = false;            // no status line and no trace: a play only to measure
  TerminalKeys* keys = nullptr;  // real-time play on a terminal
  Time total = 0;                // the first pass's length for the status line; 0: not shown
  // Told the place whenever the status line would be drawn, for a caller that shows it itself.
  std::function<void(const SongPlace&)> on_place;
};

// Plays the song on `m`. With `wav` the music's PCM is recorded there from its start to its
// stop. Throws std::runtime_error when the sound system does not start.
PlayResult play_song(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav,
                     const PlayTerminal& terminal = {});

// The length of the first pass from the start position (within --seconds), played on a
// machine of its own as fast as it runs.
Time first_pass_length(const Options& o, const ModuleFile& mod);

}  // namespace plovika::play
