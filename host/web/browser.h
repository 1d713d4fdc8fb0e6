// The page's side of the web host: functions the page's script library provides (browser.js).
// Only the web host calls them; nothing here knows the machine.
#pragma once

#include <cstdint>

extern "C" {
// Shows a picture of `width` x `height` RGB triplets in the canvas.
void plovika_web_draw(const uint8_t* rgb, int width, int height);
// The audio context's rate, or 0 when the page has none.
int plovika_web_audio_rate();
// Queues interleaved stereo frames at the context's rate; dropped while the browser does not
// let the context play.
void plovika_web_audio(const int16_t* frames, int count);
// Frames queued and not yet played.
int plovika_web_audio_queued();
// Takes the oldest key event: writes its key code name (as the browser names key positions,
// "KeyA", "Escape") into `name` and returns 1 for a press, 2 for a release, 0 when none waits.
int plovika_web_next_key(char* name, int size);
// Whether the page has asked for a run (a click, a key, or its address); asking clears it.
int plovika_web_start_asked();
// The page's address holds a malformed setting, said in `message`; nothing will run.
void plovika_web_refused(const char* message);
// The program has ended with `status`; the page shows its end and a "run again" control.
void plovika_web_ended(int status);
// Whether the page asks the run to stop (to play another module); asking clears it.
int plovika_web_stop_asked();

// The module player's page.
// Takes the page's request: the module file, which the page has put into the program's file
// system, goes into `path` and the card's name into `card`. Returns 1 to play it, 2 to save it
// as a WAV file, 3 to play it with a fault inside the machine (the page's test of what follows
// an internal error), 0 when no request waits.
int plovika_web_module_request(char* path, int path_size, char* card, int card_size);
// The module checked and taken: its title, and what is wrong with it that still lets it play
// (empty when nothing is).
void plovika_web_module_loaded(const char* title, const char* warning);
// Where the song is: position `order` (from 0) of `length`, `row`, and the seconds played;
// the card still holds `lag` seconds of what it played before, and `levels` has each of the
// `channels` channels' volume as heard (0 to 64, 0 for one that does not play).
void plovika_web_song(int order, int length, int row, double seconds, double lag,
                      const uint8_t* levels, int channels);
// The module's patterns for the pattern view: on the first line the pattern of each order
// position, then 64 lines per pattern, each a row of `channels` cells in tracker notation.
void plovika_web_patterns(int channels, const char* text);
// The first pass: `count` rows as (order, row, milliseconds from the start at which it is
// first played), and its length; `capped` when it went on past the `seconds` measured.
void plovika_web_pass(const int32_t* rows, int count, double seconds, int capped);
// The listener's request while a song plays in real time: 1 pause or play on, 2 a position
// back, 3 a position on, 0 none.
int plovika_web_play_key();
// The order position (from 0) the listener chose to play next, or -1 when none was chosen.
int plovika_web_seek();
// Whether the listener wants the song to play on past its end.
int plovika_web_loops();
// How far a save has got: `seconds` of music rendered.
void plovika_web_save_progress(double seconds);
// The request is done: `error` says why it failed (empty when it did not); `wav` names the
// WAV file made for a save, which the page hands to the browser as a download.
void plovika_web_module_done(const char* error, const char* wav);
}
