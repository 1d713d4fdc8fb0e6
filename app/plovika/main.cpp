// PLOVIKA.EXE: the intro on the emulated PC, in a window or headless.
#include <string>
#include <string_view>

#include "host/run.h"
#include "host/settings.h"
#include "host/standard_streams.h"
#include "intro/driver.h"

namespace {

// What --help prints: the switches the intro takes and the host's settings.
std::string help_text() {
  // Both literals are raw, so their line breaks and leading spaces are printed exactly as typed
  // here; reindenting them changes the columns the user sees.
  return R"(usage: PLOVIKA.EXE [-s]
       plovika [-s]          (the launcher: starts it from its own folder)

Plays the PLOVIKA music intro on an emulated PC: in a window with sound, or headless (no
display, or PLOVIKA_HOST=headless) to a WAV file, PNG frames and a video. Any key leaves the
title picture; Esc ends the intro. The default machine has the gus card (the emulated GF1
hardware-voice card) and a Sound Blaster Pro 2, and the intro plays through the gus card.

switches (the intro searches its command tail for them, as it did on DOS):
  -s, /s            the set-up form for the sound card (anywhere, also inside a word)
  --help            this text; nothing runs

settings (environment variables: host settings never go into the command tail):
)" + plovika::host::settings_help() +
         R"(  BLASTER, ULTRASND passed to the DOS environment as they are; unset, they are made for
                    the cards fitted
  NO_COLOR          the end screen printed to the terminal without colour

exit status: 0 the intro ended; 1 the set-up form was cancelled, the host could not be set up
or an output not written; 2 a malformed setting; 70 an internal error; 124 PLOVIKA_TIMEOUT
passed; 129, 130, 143 after SIGHUP, SIGINT, SIGTERM; 141 the reader of standard output went
away.
)";
}

// Matches the whole argument at any position after the program name: "-s --help" gives true,
// "--helpme" does not. With no arguments the loop never runs and the result is false.
bool asks_for_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Stays ahead of everything that may open a file: a new file gets the lowest free descriptor, so
  // with 1 closed it could become standard output.
  plovika::host::fill_closed_standard_descriptors();
  if (asks_for_help(argc, argv)) {
    plovika::host::write_standard_output(help_text());
    // The exit status is what this call returns, not necessarily the 0 passed in.
    return plovika::host::finish_standard_output("plovika", 0);
  }
  plovika::host::RunOptions options;
  options.print_text_screen_at_exit = true;
  // The lambda captures nothing; the intro works on the machine that run() hands it by reference.
  return plovika::host::run(
      argc, argv, [](plovika::Machine& m) { plovika::intro::run_intro(m); }, options);
}
