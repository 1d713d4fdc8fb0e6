// The standard descriptors of a program that writes files, and its standard output's write
// errors. A file opened while descriptor 0, 1 or 2 is closed would take that number, and the
// program's text would then go into it; and text that could not be written must not pass for
// a run that succeeded.
#pragma once

#include <string_view>

namespace plovika::host {

// Opens /dev/null on each standard descriptor that is closed: for writing on 0, for reading
// on 1 and 2, so no file opened later takes one of them, and reading or writing where the
// caller closed the descriptor still fails with EBADF, as it would have. The first thing a
// program's main does.
void fill_closed_standard_descriptors();

// Writes `text` to standard output at once; a failure is kept for finish_standard_output.
void write_standard_output(std::string_view text);

// Keeps the reason when a write to standard output (through stdio or std::cout) just failed.
// Called after text that the program writes as it goes, while errno still says why.
void note_standard_output();

// At the program's end: flushes standard output, and when a write to it failed, says so in
// one line on standard error starting with `program` and returns 1, or `status` unchanged
// when a stop signal ended the run (and without the line when the reader went away).
// Otherwise returns `status`.
int finish_standard_output(const char* program, int status);

// Whether text written to `fd` may carry a terminal's escapes (colour, cursor moves): `fd` is a
// terminal, and TERM does not call it a dumb one, which shows every byte as it is.
bool takes_escapes(int fd);

}  // namespace plovika::host
