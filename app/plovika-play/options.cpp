/*
 * Turns the command line into one Options value, or into a message saying what is wrong with it.
 * One pass over the arguments checks each value by itself and stores it. What depends on several
 * options waits until the pass is over: the mute mask, the forbidden combinations, and the rate,
 * whose range depends on the card. The rate is then moved to one the card really plays, so that
 * the mixer and the card agree. The help text stands at the end.
 */
#include "app/plovika-play/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/module_layout.h"
#include "sound/module_format.h"
#include "sound/system/music.h"

namespace plovika::play {

namespace {

using formats::kMaxTagChannels;

// The whole text must be a number: strtod's end pointer has to reach the terminator, so "12x"
// fails, and errno catches a value out of double's range. The empty text is refused first, because
// strtod would stop at once on its terminator and it would pass as 0. Forms such as "1e3", "inf"
// and "nan" get through, so callers check the range themselves.
bool parse_number(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && end && *end == '\0';
}

// Goes through double, so "2.2e4" and "22000.0" count as whole, while "2.5" does not equal its
// truncated 2 and fails. Both bounds are included. An out-of-range number is still written to
// value, which therefore counts only when the result is true.
bool parse_whole(const std::string& text, long lo, long hi, long& value) {
  double v = 0;
  if (!parse_number(text, v) || v != static_cast<double>(static_cast<long>(v))) return false;
  value = static_cast<long>(v);
  return value >= lo && value <= hi;
}

// A list of channel numbers 1 to 32, with commas and ranges ("1,3-5"), as a mask of bit k for
// channel k + 1.
bool parse_channels(const std::string& text, uint32_t& mask) {
  mask = 0;
  size_t at = 0;
  // The end position itself is still visited, so an empty list or a trailing comma yields an empty
  // item, which parse_whole refuses. After the last item the position is one past the size, and
  // the loop ends.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const size_t dash = item.find('-');
    long first = 0, last = 0;
    // Without a dash, substr up to npos takes the whole item. An item such as "-3" has an empty
    // first part and fails.
    if (!parse_whole(item.substr(0, dash), 1, kMaxTagChannels, first)) return false;
    last = first;
    // The range's first channel is the lower bound for its last, so "5-3" is refused while "3-3"
    // names one channel.
    if (dash != std::string::npos &&
        !parse_whole(item.substr(dash + 1), first, kMaxTagChannels, last)) {
      return false;
    }
    // "1,3-5" sets bit 0 and then bits 2 to 4, giving 1Dh. Channels named twice simply set the
    // same bit again.
    for (long k = first; k <= last; ++k) mask |= 1u << (k - 1);
    at = comma + 1;
  }
  return true;
}

// Matches the exact lower-case names only, and leaves card as it was when none fits.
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

// The limit for both the rate asked for and the rate mixed at. Every card but sbpro gets the mono
// figure, none included.
uint16_t max_rate(SoundCard card) {
  // Mono: 16 ticks of output in 8,192 bytes; stereo: 8 ticks of twice the bytes, less 512.
  return card == kCardSbPro ? 27903 : 26265;
}

namespace {

// The rate the card plays when asked for `rate`.
uint32_t played_at(SoundCard card, uint32_t rate) {
  // The rate is cut to 16 bits here, so callers must pass one that fits.
  return card_output_rate(card, static_cast<uint16_t>(rate));
}

// The highest rate the card plays exactly that the player can mix at: one a rate in range
// gives, and that gives itself back when asked for. Mixed at such a rate, the steps through the
// samples and the card agree, and the notes are in tune.
uint16_t highest_card_rate(SoundCard card) {
  // Walks down from the top of the range and takes the first rate that passes, so it looks at no
  // more requests than it must.
  for (uint32_t rate = max_rate(card); rate >= kMinRate; --rate) {
    const uint32_t played = played_at(card, rate);
    // The first test matters on its own: a request within range can be played at a rate above it.
    // By the help text's formula, sb has about 26,316 Hz (1,000,000 / 38), which lies beyond
    // 26,265 and cannot be chosen. It also keeps the second call's argument within 16 bits.
    if (played <= max_rate(card) && played_at(card, played) == played) {
      return static_cast<uint16_t>(played);
    }
  }
  return kMinRate;
}

// Names two limits because they differ: the highest number the option accepts, and the highest
// rate that is then heard.
std::string rate_rule(SoundCard card) {
  return "--rate takes a whole number of Hz from " + std::to_string(kMinRate) + " to " +
         std::to_string(max_rate(card)) + " for this card (which then plays at most " +
         std::to_string(highest_card_rate(card)) + " Hz)";
}

// What is wrong with the options taken together; empty when nothing.
std::string combination_problem(const Options& o) {
  // The tests run in order and the first that applies gives the message. parse_options returns for
  // --help and --version before it calls this, so those two need no file.
  if (o.files.empty()) return "no module given (see --help)";
  if (!o.wav.empty() && o.files.size() > 1) {
    return "--wav renders one module, not " + std::to_string(o.files.size());
  }
  if (o.wav == "-" && o.trace) return "--wav - and --trace would both write to standard output";
  // Looping removes the end of the first pass as a stopping point, and a render has no listener to
  // press q, so a time limit must be given.
  if (o.loop && renders(o) && !o.seconds) {
    return "--loop with --wav or --trace needs --seconds: the song would never end";
  }
  if (o.repeat && renders(o)) {
    return "--repeat plays the list again and again, so not with --wav or --trace";
  }
  if (o.info && (renders(o) || o.loop)) return "--info describes the modules and plays none";
  if (o.stereo && o.card != kCardSbPro) {
    return "--stereo is for the Sound Blaster Pro 2's stereo (--card sbpro)";
  }
  return {};
}

// The short forms that users of other players type, and their long ones.
constexpr std::pair<std::string_view, std::string_view> kShortForms[] = {
    {"-h", "--help"}, {"-V", "--version"}, {"-q", "--quiet"}, {"-o", "--wav"}};

// The option's long name; the value of --option=value goes into `given`.
std::string long_form(const std::string& typed, std::optional<std::string>& given) {
  // Short forms match only as whole arguments: "-o=x" and "-ox" are not split, and end up as
  // unknown options.
  for (const auto& [short_form, long_name] : kShortForms) {
    if (typed == short_form) return std::string(long_name);
  }
  // Splits at the first equals sign, so "--wav=a=b.wav" gives the value "a=b.wav". An argument
  // that does not begin with two dashes keeps its equals signs, so a file name may contain them.
  const size_t equals = typed.find('=');
  if (typed.rfind("--", 0) != 0 || equals == std::string::npos) return typed;
  // "--wav=" leaves an empty string here, not an unset value, which lets the caller tell a missing
  // value from the separate-argument form.
  given = typed.substr(equals + 1);
  return typed.substr(0, equals);
}

}  // namespace

// Returns nothing, with the message in error, at the first mistake. Since the loop reads every
// argument before help or version is acted on, a mistake beside --help is still reported.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options o;
  std::string rate_text;
  // Optional so that an absent --solo differs from a mask: its complement is taken later, and the
  // complement of 0 would silence every channel. With "--solo 1,3" the mask is 5 and the muted
  // channels are FFFFFFFAh.
  std::optional<uint32_t> muted, solo;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& typed = args[i];
    if (typed == "--") {  // everything after it is a file, whatever its name
      o.files.insert(o.files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    std::optional<std::string> given;  // the value of --option=value
    const std::string a = long_form(typed, given);
    auto value = [&](std::string& out) {
      // Taking the value also clears given. Whatever is still there at the end of the round was
      // attached to an option that never asked for it, and is refused there.
      if (given && !given->empty()) {
        out = *std::exchange(given, std::nullopt);
        return true;
      }
      if (given || i + 1 >= args.size()) {
        error = typed + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so "--gain -6" works. Advancing i keeps
      // the loop from reading it again as an option or a file.
      out = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--shuffle") {
      o.shuffle = true;
    } else if (a == "--repeat") {
      o.repeat = true;
    } else if (a == "--loop") {
      o.loop = true;
    } else if (a == "--start" || a == "--stereo") {
      const bool start = a == "--start";
      if (!value(v)) return std::nullopt;
      // Order positions count from 1, whereas a stereo width of 0 is valid and means mono.
      if (!parse_whole(v, start ? 1 : 0, start ? kOrderPositions : 100, n)) {
        error = start ? "--start takes an order position from 1 to " +
                            std::to_string(kOrderPositions) + ", not \"" + v + "\""
                      : "--stereo takes a percentage from 0 to 100, not \"" + v + "\"";
        return std::nullopt;
      }
      (start ? o.start : o.stereo) = static_cast<int>(n);
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--info") {
      o.info = true;
    } else if (a == "--mute" || a == "--solo") {
      // The mask replaces that of an earlier option of the same name: after "--mute 1 --mute 2"
      // only channel 2 is muted. A --mute and a --solo do add up.
      uint32_t mask = 0;
      if (!value(v)) return std::nullopt;
      if (!parse_channels(v, mask)) {
        error = a + " takes channel numbers from 1 to " + std::to_string(kMaxTagChannels) +
                ", with commas and ranges (1,3-5), not \"" + v + "\"";
        return std::nullopt;
      }
      (a == "--mute" ? muted : solo) = mask;
    } else if (a == "--seek" || a == "--gain") {
      const bool seek = a == "--seek";
      double x = 0;
      if (!value(v)) return std::nullopt;
      // The comparisons are written as negated "in range" tests because "nan" parses as a number
      // and fails every comparison; testing for "below or above" would let it in.
      if (!parse_number(v, x) ||
          (seek ? !(x >= 0 && x <= kMaxSeconds) : !(x >= kMinGain && x <= kMaxGain))) {
        // The gain limits are typed out in this message, so they have to change together with
        // kMinGain and kMaxGain.
        error = seek ? "--seek takes a number of seconds from 0 to " +
                           std::to_string(static_cast<int>(kMaxSeconds)) + ", not \"" + v + "\""
                     : "--gain takes decibels from -24 to +12, not \"" + v + "\"";
        return std::nullopt;
      }
      if (seek) {
        o.seek = x;
      } else {
        o.gain_db = x;
      }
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
      // The upper bound of 255 is what lets the value fit the 8-bit volume.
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
      // Zero is refused here, unlike for --seek; the negated test refuses "nan" as well.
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
      // A lone "-" is also taken as a file name. Any other name that begins with a dash has to
      // follow "--".
      o.files.push_back(a);
    }
    if (given) {  // an option that takes no value was given one
      error = a + " takes no value, not \"" + *given + "\"";
      return std::nullopt;
    }
  }
  // Comes before the checks below, so --help works without a file or with options that do not go
  // together.
  if (o.help || o.version) return o;
  // A solo silences every channel outside it; a mute those it names.
  o.muted = muted.value_or(0) | (solo ? ~*solo : 0);
  // Kept apart from the number, because say_card_rate reports a differing card rate even off a
  // terminal when the user asked for a rate.
  if (!rate_text.empty()) o.rate_given = true;
  error = combination_problem(o);
  if (!error.empty()) return std::nullopt;
  if (!rate_text.empty() && o.card == kCardGus) {
    error = "--rate is for the Sound Blaster: the gus card plays at its own 44,100 Hz";
    return std::nullopt;
  }
  if (!rate_text.empty()) {
    long n = 0;
    // The card is final by now, so "--rate 27000 --card sbpro" is accepted in either order, while
    // sb refuses 27000.
    if (!parse_whole(rate_text, kMinRate, max_rate(o.card), n)) {
      error = rate_rule(o.card) + ", not \"" + rate_text + "\"";
      return std::nullopt;
    }
    // Keeps the request beside the rate played: on sb, 22000 is played as 22,222 Hz, and the
    // difference between the two is what say_card_rate looks for.
    o.asked_rate = static_cast<uint16_t>(n);
  }
  // The rate the card plays when set to the rate asked for, so the player sounds at the rate
  // the card always gave it; only a rate whose card rate is out of the mixer's reach moves
  // down to the highest one in reach.
  o.rate = static_cast<uint16_t>(
      std::min<uint32_t>(played_at(o.card, o.asked_rate), highest_card_rate(o.card)));
  return o;
}

// The limits and defaults below are plain text, not built from the constants, so a change to
// max_rate, kMaxSeconds or an option's range has to be repeated here. The pointer is to a string
// literal, which the caller must not free.
const char* usage_text() {
  return R"(usage: plovika-play [options] FILE...

Plays a module through the PLOVIKA sound system on an emulated PC, exactly as the intro plays
its own song: by default on the gus card, the emulated GF1 hardware-voice card, which mixes
in its own voices and sounds best; or by the software mixer feeding an emulated Sound Blaster
(sb, the Sound Blaster 2.0, or sbpro, the Sound Blaster Pro 2). The gus card takes modules of
1 to 32 channels (M.K., M!K!, FLT4, FLT8, OCTA, CD81, TDZ1 to TDZ4, 1CHN to 9CHN, 10CH to
32CH, and 15-sample Soundtracker modules), the Sound Blaster the 4- and 8-channel ones. Each
file is read whole as one module.

Several files play one after the other. It plays in real time through the host's sound
device, or renders as fast as it can: with --wav to a WAV file, with --trace alone for the
trace only. It stops at the end of the song's first pass (when play comes back to a row it
has already played, or to a position before the one it started at), when the song's whole
state comes back (its pattern loops never run out: it says the song loops for ever), or after
--seconds (two hours of music when not given, with a warning). On a terminal it shows the
song's title, the position, the elapsed time and the first pass's length on a status line;
elsewhere it says in a line on standard error what plays (file, title, format, channels,
length).

keys, while it plays in real time on a terminal:
  space                 pause, and play on
  q or Esc              quit
  n, p                  the next file, the previous one
  left, right           a position back, or on (the pass starts again there)
  down, up              10 seconds back, or on
  1 to 9, 0             channel 1 to 9, or 10, silenced, or heard again
  h or ?                these keys
  Ctrl+Z                stop for now (the shell's fg plays on)

options (--option VALUE or --option=VALUE; -- ends the options):
  --card gus|sb|sbpro|none
                        gus (the default): the GF1 hardware-voice card, stereo at its own
                        44,100 Hz with 14 voices, each channel on its own voice and pan
                        (beyond 14 channels a voice each, at 617,400 / voices Hz);
                        sb: the Sound Blaster 2.0, mono; sbpro: the Sound Blaster Pro 2,
                        stereo (channels 0 and 3 left, 1 and 2 right); none: no sound, the
                        song still runs (for --trace) and --wav writes silence.
  --rate HZ             the Sound Blaster's rate, 4000 to 26265 Hz (sb) or 27903 Hz
                        (sbpro). The card plays 1,000,000 / (256 - time constant) bytes a
                        second, two a frame on sbpro, so it has only some rates: the player
                        mixes at the one the card plays for HZ, which keeps the notes in
                        tune. Default 22000, which the card plays as
                        22,222 Hz (sb) or 22,727 Hz (sbpro). Not for the gus card.
  --volume 0..255       music volume, as the intro's volume (255 full). Default 255.
  -o, --wav OUT         render to the WAV file OUT (stereo, 16-bit, at the card's rate)
                        instead of playing; - writes it to standard output. One file only.
  --seconds N           stop after N seconds of music (above 0, at most 86400).
  --loop                play the song on past the end of its first pass (a song that stops
                        at its end starts again); with --wav or --trace, --seconds must say
                        when to stop.
  --start POSITION      start at this order position, counted from 1 as the status line
                        shows it.
  --seek SECONDS        start what is heard this many seconds into the song (from the start
                        position): the song plays up to there unheard, so every effect
                        before it counts.
  --mute LIST           silence these channels, counted from 1: commas and ranges (1,3-5).
  --solo LIST           silence every channel but these.
  --gain DB             -24 to +12 decibels on the output samples; it says how many
                        clipped when any did.
  --info                describe each module (title, format, channels, the first pass's
                        length, and each sample's number, name, length, loop start and
                        length in bytes, and volume) and play none.
  --stereo PERCENT      sbpro only: the Sound Blaster Pro 2's stereo narrowed to PERCENT of
                        its separation, 0 (mono) to 100 (as the card plays, the default).
                        Done by the player on the card's output, not by the emulated card.
  --shuffle             play the files in a random order (a new one each round).
  --repeat              play the whole list again and again (real-time play only).
  --trace               print the player's trace to standard output: one line per channel
                        and tick (tick, order, row, tick in row, channel, period, hz,
                        volume, sample, playing); on the gus card each tick's lines come
                        after the tick's update phase and show what its voices were told.
  -q, --quiet           no status line and no notes; errors and warnings still.
  -V, --version         the program's version.
  -h, --help            this text.

The Sound Blaster sits at port 220h, IRQ 7, DMA channel 1; the gus card at 240h, DMA
channel 5, IRQ 11. Real-time play needs a sound device, not a display (SDL_AUDIODRIVER
chooses SDL's sound driver); without one it says so and exits with status 1, and --wav still
renders. PLOVIKA_HOST=headless is refused for real-time play, as it has no sound; other host
settings are read as for the intro. With TERM=dumb, or on no terminal, the text is plain:
no status line, no escapes.

exit status: 0 played; 1 a file is missing, unreadable, not a regular file or not a module
it can load (the other files still play), there is no sound device, or the output could not
be written (or is the module itself); 2 a mistake on the command line; 70 an internal error;
130, 143 or 129 after SIGINT, SIGTERM or SIGHUP (the WAV file holds what was played); 141
when the reader of standard output went away (| head), quietly.
)";
}

}  // namespace plovika::play
