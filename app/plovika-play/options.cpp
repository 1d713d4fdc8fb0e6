#include "app/plovika-play/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/module_format.h"
#include "sound/system/music.h"

namespace plovika::play {

namespace {

bool parse_number(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0';
}

bool parse_whole(const std::string& text, long lo, long hi, long& value) {
  double v = 0;
  if (!parse_number(text, v) || v != static_cast<double>(static_cast<long>(v))) return false;
  value = static_cast<long>(v);
  return value >= lo && value <= hi;
}

bool parse_card(const std::string& text, SoundCard& card) {
  if (text == "gus") {
    card = kCardGus;
  } else if (text == "sb") {
    card = kCardSb;
  } else if (text == "sbpro") {
    card = kCardSbPro;
  } else if (text == "none") {
    card = kCardNone;
  } else {
    return false;
  }
  return true;
}

}  // namespace

uint16_t max_rate(SoundCard card) {
  // Mono: 16 ticks of output in 8,192 bytes; stereo: 8 ticks of twice the bytes, less 512.
  return card == kCardSbPro ? 27903 : 26265;
}

namespace {

// The rate the card plays when asked for `rate`.
uint32_t played_at(SoundCard card, uint32_t rate) {
  return card_output_rate(card, static_cast<uint16_t>(rate));
}

// The highest rate the card plays exactly that the player can mix at: one a rate in range
// gives, and that gives itself back when asked for. Mixed at such a rate, the steps through the
// samples and the card agree, and the notes are in tune.
uint16_t highest_card_rate(SoundCard card) {
  for (uint32_t rate = max_rate(card); rate >= kMinRate; --rate) {
    const uint32_t played = played_at(card, rate);
    if (played <= max_rate(card) && played_at(card, played) == played) {
      return static_cast<uint16_t>(played);
    }
  }
  return kMinRate;
}

std::string rate_rule(SoundCard card) {
  return "--rate takes a whole number of Hz from " + std::to_string(kMinRate) + " to " +
         std::to_string(max_rate(card)) + " for this card (which then plays at most " +
         std::to_string(highest_card_rate(card)) + " Hz)";
}

// What is wrong with the options taken together; empty when nothing.
std::string combination_problem(const Options& o) {
  if (o.files.empty()) return "no module given (see --help)";
  if (!o.wav.empty() && o.files.size() > 1) {
    return "--wav renders one module, not " + std::to_string(o.files.size());
  }
  if (o.wav == "-" && o.trace) return "--wav - and --trace would both write to standard output";
  if (o.loop && renders(o) && !o.seconds) {
    return "--loop with --wav or --trace needs --seconds: the song would never end";
  }
  if (o.stereo && o.card != kCardSbPro) {
    return "--stereo is for the Sound Blaster Pro's stereo (--card sbpro)";
  }
  return {};
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options o;
  std::string rate_text;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--loop") {
      o.loop = true;
    } else if (a == "--start" || a == "--stereo") {
      const bool start = a == "--start";
      if (!value(v)) return std::nullopt;
      if (!parse_whole(v, start ? 1 : 0, start ? kOrderPositions : 100, n)) {
        error = start ? "--start takes an order position from 1 to " +
                            std::to_string(kOrderPositions) + ", not \"" + v + "\""
                      : "--stereo takes a percentage from 0 to 100, not \"" + v + "\"";
        return std::nullopt;
      }
      (start ? o.start : o.stereo) = static_cast<int>(n);
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--card") {
      if (!value(v)) return std::nullopt;
      if (!parse_card(v, o.card)) {
        error = "--card takes gus, sb, sbpro or none, not \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--rate") {
      if (!value(v)) return std::nullopt;
      // The range depends on the card, which may come later on the line.
      rate_text = v;
    } else if (a == "--volume") {
      if (!value(v)) return std::nullopt;
      if (!parse_whole(v, 0, 255, n)) {
        error = "--volume takes 0 to 255, not \"" + v + "\"";
        return std::nullopt;
      }
      o.volume = static_cast<uint8_t>(n);
    } else if (a == "--wav") {
      if (!value(o.wav)) return std::nullopt;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_number(v, s) || !(s > 0) || s > kMaxSeconds) {
        error = "--seconds takes a number of seconds above 0 and at most " +
                std::to_string(static_cast<int>(kMaxSeconds)) + ", not \"" + v + "\"";
        return std::nullopt;
      }
      o.seconds = s;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a + " (see --help)";
      return std::nullopt;
    } else {
      o.files.push_back(a);
    }
  }
  if (o.help || o.version) return o;
  if (!rate_text.empty()) o.rate_given = true;
  error = combination_problem(o);
  if (!error.empty()) return std::nullopt;
  if (!rate_text.empty() && o.card == kCardGus) {
    error = "--rate is for the Sound Blaster: the gus card plays at its own 44,100 Hz";
    return std::nullopt;
  }
  if (!rate_text.empty()) {
    long n = 0;
    if (!parse_whole(rate_text, kMinRate, max_rate(o.card), n)) {
      error = rate_rule(o.card) + ", not \"" + rate_text + "\"";
      return std::nullopt;
    }
    o.asked_rate = static_cast<uint16_t>(n);
  }
  // The rate the card plays when set to the rate asked for, so the player sounds at the rate
  // the card always gave it; only a rate whose card rate is out of the mixer's reach moves
  // down to the highest one in reach.
  o.rate = static_cast<uint16_t>(
      std::min<uint32_t>(played_at(o.card, o.asked_rate), highest_card_rate(o.card)));
  return o;
}

const char* usage_text() {
  return R"(usage: plovika-play FILE... [options]

Plays a module through the PLOVIKA sound system on an emulated PC, exactly as the intro plays
its own song: by default on the emulated hardware-voice card (GF1), which mixes in its own
voices and sounds best; or by the software mixer feeding an emulated Sound Blaster. The gus
card takes 4-, 6- and 8-channel modules (M.K., FLT4, 6CHN, 8CHN, FLT8, OCTA), the Sound
Blaster 4- and 8-channel ones (M.K., FLT4, 8CHN, FLT8).

Several files play one after the other. It plays in real time through the host's sound
device, or renders as fast as it can: with --wav to a WAV file, with --trace alone for the
trace only. It stops at the end of the song's first pass (when play comes back to a row it
has already played, or to a position before the one it started at), when the song's whole
state comes back (its pattern loops never run out: it says the song loops for ever), or after
--seconds (two hours of music when not given, with a warning). On a terminal it shows the
song's title, the position, the elapsed time and the first pass's length.

keys, while it plays in real time on a terminal:
  space                 pause, and play on
  q or Esc              quit
  n                     the next file
  left, right           a position back, or on (the pass starts again there)

options:
  --card gus|sb|sbpro|none
                        gus (the default): the hardware-voice card, stereo at its own
                        44,100 Hz with 14 voices, each channel on its own voice and pan;
                        sb: Sound Blaster 2.0, mono; sbpro: Sound Blaster Pro 2, stereo
                        (channels 0 and 3 left, 1 and 2 right); none: no sound, the song
                        still runs (for --trace) and --wav writes silence.
  --rate HZ             Sound Blaster rate, 4000 to 26265 Hz (sb) or 27903 Hz (sbpro).
                        The card plays 1,000,000 / (256 - time constant) bytes a second,
                        two a frame on sbpro, so it has only some rates: the player mixes
                        at the one the card plays for HZ, which keeps the notes in tune.
                        Default 22000: the card plays 22,222 Hz (sb) or 22,727 Hz (sbpro).
                        Not for gus.
  --volume 0..255       music volume, as the intro's volume (255 full). Default 255.
  --wav OUT             render to the WAV file OUT (stereo, 16-bit, at the card's rate)
                        instead of playing; - writes it to standard output. One file only.
  --seconds N           stop after N seconds of music (above 0, at most 86400).
  --loop                play the song on past the end of its first pass (a song that stops
                        at its end starts again); with --wav or --trace, --seconds must say
                        when to stop.
  --start POSITION      start at this order position, counted from 1 as the status line
                        shows it.
  --stereo PERCENT      --card sbpro only: the card's stereo narrowed to PERCENT of its
                        separation, 0 (mono) to 100 (as the card plays, the default). Done by
                        the player on the card's output, not by the emulated card.
  --trace               print the player's trace to standard output: one line per channel
                        and tick (tick, order, row, tick in row, channel, period, hz,
                        volume, sample, playing); on gus each tick's lines come after the
                        tick's update phase and show what the card's voices were told.
  --version             the program's version.
  --help                this text.

The Sound Blaster sits at port 220h, IRQ 7, DMA channel 1; the gus card at 240h, DMA
channel 5, IRQ 11. A whole file is loaded as the module
(offset minus the file's size). Real-time play needs a sound device, not a display
(SDL_AUDIODRIVER chooses SDL's sound driver); without one it says so and exits with status 1,
and --wav still renders. PLOVIKA_HOST=headless is refused for real-time play, as it has no
sound; other host settings are read as for the intro.

exit status: 0 played; 1 a file is missing, unreadable, not a regular file or not a module
it can load (the other files still play), there is no sound device, or the output could not
be written (or is the module itself); 2 a mistake on the command line; 70 an internal error;
130, 143, 129 or 141 after SIGINT, SIGTERM, SIGHUP or SIGPIPE (the WAV file holds what was
played).
)";
}

}  // namespace plovika::play
