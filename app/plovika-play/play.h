// What plovika-play runs on the emulated PC: the intro's five music operations on the module,
// virtual time let run until the first pass of the song or the time limit is over.
#pragma once

#include <functional>

#include "app/plovika-play/module_check.h"
#include "app/plovika-play/options.h"
#include "app/plovika-play/terminal_keys.h"
#include "app/plovika-play/wav_sink.h"
#include "platform/machine.h"
#include "sound/song_watch.h"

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
  kPrevious,      // the listener asked for the previous file (p)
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
  // The song itself, for a caller that shows its channels; asking a voice of it reads the card.
  SongWatch* song = nullptr;
};

// Controls of a caller that has its own, such as a page's buttons, for real-time play where
// there are no terminal keys.
class PlayControls {
 public:
  virtual ~PlayControls() = default;
  // The next key since the last call, without waiting.
  virtual PlayKey poll() = 0;
  // The order position (from 0) asked to be played next, or -1 when none was asked since the
  // last call. The pass starts again there, as for the arrow keys.
  virtual int seek() = 0;
  // Whether play goes on past the end of the first pass (as --loop); asked at that end, and
  // while play goes on past it: once it is false there the play ends.
  virtual bool loops() = 0;
  // Waits a moment while play is paused, leaving the caller's host free meanwhile.
  virtual void wait_paused() = 0;
};

// How the play is shown and steered: the status line with the first pass's length, the keys.
struct PlayTerminal {
  bool quiet = false;                // no status line and no trace: a play only to measure
  TerminalKeys* keys = nullptr;      // real-time play on a terminal
  PlayControls* controls = nullptr;  // real-time play steered by its caller, without keys
  Time total = 0;                    // the first pass's length for the status line; 0: not shown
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
