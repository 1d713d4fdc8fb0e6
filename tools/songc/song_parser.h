// Reads the song's text source.
//
//   # a comment runs to the end of the line (a '#' after a blank or at the start)
//   title "plovika"                 song title, at most 20 characters
//   size 99304                      the module must be exactly this many bytes
//   sample 01 "kick drum"           a sample (01..31) and its name, at most 22 characters
//     volume 64                     0..64
//     finetune 0                    -8..7
//     synth kick                    the generator that makes its data (see sample_synth.h)
//     length 4000                   bytes, even; with fill, the least length
//     fill 2                        takes this share of the module's free bytes
//     decay 0.2                     any other line is a parameter of the generator
//   end
//   text 12 "greetings"             a sample that is only a name, without data
//   pattern 00 "intro" [like NN]    a pattern (00..63), empty or a copy of pattern NN
//     channel 2 from 05             copies channel 2's column of pattern 05
//     00 | C-2 01 ... | ... .. ... | ... .. ... | A-1 08 037
//   end                             rows: number, then one cell per channel; "=" in a cell
//                                   keeps what the pattern already holds there
//   order 00 01 02 02               positions; order lines add on to each other
//
// A cell is note, sample and effect: note "C-1".."B-3" ("C#2" for sharps) or "..." for
// none; sample "01".."31" or ".." for none; effect three hexadecimal digits or "..." for
// none.
#pragma once

#include <string>
#include <string_view>

#include "tools/songc/song.h"

namespace plovika::songc {

// Parses the whole source; throws SongError listing every problem it found.
Song parse_song(std::string_view text, const std::string& file_name);

}  // namespace plovika::songc
