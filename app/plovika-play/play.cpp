// Playing one module on the emulated PC: the card's music operations, the watch on its song
// tick by tick, and the steps of virtual time with the listener's keys between them.
#include "app/plovika-play/play.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/plovika-play/status_line.h"
#include "host/standard_streams.h"
#include "host/stop_signals.h"
#include "sound/song_watch.h"
#include "sound/system/music.h"
#include "sound/trace.h"

namespace plovika::play {

namespace {

constexpr uint16_t kPort = 0x220;
constexpr uint8_t kIrq = 7;
constexpr uint8_t kDma = 1;
constexpr uint16_t kGusPort = 0x240;
constexpr uint8_t kGusDma = 5;
constexpr Time kStep = 10 * kMillisecond;
constexpr double kSeekStep = 10;  // seconds, for the up and down arrows
constexpr auto kPausedPoll = std::chrono::milliseconds(20);

// The bits of a song's `channels`.
uint32_t mask_of(int channels) { return channels >= 32 ? ~0u : (1u << channels) - 1; }

// A stop signal ends the song as its end would, so the card is stopped and the WAV closed.
bool interrupted() { return host::stop_signal() != 0; }

// Watches every tick: the trace, the end of the first pass (or of the first round of a song
// that loops for ever), the status line; with --loop, plays on past that end.
class Watcher {
 public:
  Watcher(const Options& o, const ModuleFile& mod, SongWatch& song, const PlayTerminal& t)
      : song_(song),
        status_(mod.title.empty() ? mod.name : mod.title),
        quiet_(t.quiet),
        line_(!o.quiet),
        loop_(o.loop),
        controls_(t.controls),
        first_order_(o.start.value_or(1) - 1),
        seeking_(o.start.has_value()),
        on_place_(t.on_place),
        muted_(o.muted),
        heard_(!o.seek) {
    if (o.trace && !quiet_) {
      trace_ = std::make_unique<TraceWriter>(std::cout);
      trace_->header();
    }
    status_.set_total(static_cast<double>(t.total) / kSecond);
    status_.set_muted(muted_ & mask_of(song.channel_count()));
    if (is_sound_blaster(o.card)) status_.set_rate(o.rate);
  }
  void tick() {
    if (ended_) return;
    take_seek();
    if (!looping_ && (pass_.ended(song_) || before_first_order())) {
      looping_ = loops();
      ended_ = !looping_;  // this tick began a second pass or round: it is neither traced nor heard
      if (ended_) return;
    }
    if (looping_ && !loops()) {
      ended_ = true;
      return;
    }
    // A song whose player stopped at its end starts again from the top.
    if (looping_ && song_.position().song_ended) song_.jump_to(0);
    const SongPosition at = song_.position();
    if (trace_ && !heard_) trace_->skip();
    if (trace_ && heard_) {
      trace_->tick(song_);
      host::note_standard_output();
    }
    order_ = at.order;
    row_ = at.row;
  }
  void show(Time elapsed, bool force = false) {
    if (quiet_ || !heard_) return;
    const double seconds = static_cast<double>(elapsed) / kSecond;
    if (line_) status_.show(order_, song_.song_length(), row_, seconds, force);
    if (on_place_) on_place_({order_, song_.song_length(), row_, seconds, &song_});
  }
  // Goes a position back (-1) or on (+1) from the one playing; a new pass starts there.
  void seek(int by) { seek_to(order_ + by); }
  // Goes to order position `order`; a new pass starts there.
  void seek_to(int order) {
    // A song of length 0 still plays its first position.
    first_order_ = std::clamp(order, 0, std::max(song_.song_length() - 1, 0));
    seeking_ = true;
    looping_ = false;
    song_.jump_to(first_order_);
  }
  void set_paused(bool paused) { status_.set_paused(paused); }
  // Ends the status line where it stands, for text of its own below it; the next show draws
  // it anew.
  void leave_line() { status_.finish(); }
  // From here on what plays is heard: traced and shown.
  void set_heard() { heard_ = true; }
  // Mutes channel k, or lets it be heard again.
  void toggle_channel(int k) {
    if (k >= song_.channel_count()) return;
    muted_ ^= 1u << k;
    song_.set_muted(muted_);
    status_.set_muted(muted_ & mask_of(song_.channel_count()));
  }
  uint32_t muted() const { return muted_; }
  // Ends this play to play again from `seconds` into the song.
  void seek_to_time(double seconds) {
    seek_ = std::max(seconds, 0.0);
    stop(PlayEnd::kSeek);
  }
  double seek() const { return seek_; }

  void stop(PlayEnd why) {
    stopped_ = why;
    ended_ = true;
  }
  bool ended() const { return ended_; }
  bool endless() const { return pass_.endless(); }
  std::optional<PlayEnd> stopped() const { return stopped_; }

 private:
  // A pass that starts further on (--start, a seek) ends, too, where play comes back before
  // its first position, as if the positions before it had been played.
  bool before_first_order() const {
    const SongPosition at = song_.position();
    return !seeking_ && at.row_read && at.order < first_order_;
  }
  // A seek's pass starts at the tick that takes the jump: until then the player may still
  // tell of the row it read before.
  bool loops() const { return controls_ ? controls_->loops() : loop_; }
  void take_seek() {
    if (!seeking_ || !song_.position().jump_taken) return;
    seeking_ = false;
    pass_ = FirstPass{};
  }

  SongWatch& song_;
  StatusLine status_;
  std::unique_ptr<TraceWriter> trace_;
  FirstPass pass_;
  bool quiet_;
  bool line_;  // the status line, unless -q
  bool loop_;
  PlayControls* controls_;
  int first_order_;  // the position the pass began at
  bool seeking_;     // a jump to first_order_ is asked for and not yet taken
  std::function<void(const SongPlace&)> on_place_;
  uint32_t muted_;
  bool heard_;  // false while a seek plays the song up to where it is heard
  double seek_ = 0;
  bool looping_ = false;  // the first pass is over and --loop plays on
  bool ended_ = false;
  std::optional<PlayEnd> stopped_;  // the listener's key that ended the play
  int order_ = 0;
  int row_ = 0;
};

// Acts on a key of the listener, `seconds` into the song; true while play is paused.
// `keys` is null where no terminal gives them (a caller steers the play).
bool take_key(PlayKey key, Watcher& w, TerminalKeys* keys, bool paused, double seconds) {
  if (channel_of_key(key) >= 0) {
    w.toggle_channel(channel_of_key(key));
    return paused;
  }
  switch (key) {
    case PlayKey::kSeekBack:
      w.seek_to_time(seconds - kSeekStep);
      break;
    case PlayKey::kSeekOn:
      w.seek_to_time(seconds + kSeekStep);
      break;
    case PlayKey::kQuit:
      w.stop(PlayEnd::kQuit);
      break;
    case PlayKey::kNext:
      w.stop(PlayEnd::kNext);
      break;
    case PlayKey::kPrevious:
      w.stop(PlayEnd::kPrevious);
      break;
    case PlayKey::kBack:
      w.seek(-1);
      break;
    case PlayKey::kForward:
      w.seek(1);
      break;
    case PlayKey::kPause:
      paused = !paused;
      w.set_paused(paused);
      break;
    case PlayKey::kHelp:
      w.leave_line();
      std::fputs(keys_text(), stderr);
      break;
    case PlayKey::kSuspend:
      w.leave_line();  // the shell says the job stopped on a line of its own
      if (keys) keys->suspend();
      break;
    default:
      break;
  }
  return paused;
}

PlayKey next_key(const PlayTerminal& t) {
  if (t.keys) return t.keys->poll();
  return t.controls ? t.controls->poll() : PlayKey::kNone;
}

// Lets virtual time run until the pass ended, `limit` passed or `wav` is full, showing the
// status as it goes. While paused virtual time stands, so the host's sound runs dry and takes
// up where it stopped.
void run_until(Machine& m, Watcher& w, Time start, Time limit, const PlayTerminal& t,
               const WavSink* wav) {
  bool paused = false;
  // A full WAV file takes nothing more: the render stops there, with the file whole.
  while (!w.ended() && !interrupted() && m.now() < limit && !(wav && wav->full())) {
    const int order = t.controls ? t.controls->seek() : -1;
    if (order >= 0) w.seek_to(order);
    const PlayKey key = next_key(t);
    if (key != PlayKey::kNone)
      paused = take_key(key, w, t.keys, paused, static_cast<double>(m.now() - start) / kSecond);
    if (order >= 0 || key != PlayKey::kNone) {
      w.show(m.now() - start, true);
      continue;
    }
    if (paused) {
      if (t.controls) {
        t.controls->wait_paused();
      } else {
        std::this_thread::sleep_for(kPausedPoll);
      }
      continue;
    }
    m.advance(std::min(kStep, limit - m.now()));
    w.show(m.now() - start);
  }
}

[[noreturn]] void throw_past_the_end(const Options& o, Time pass) {
  char text[96];
  std::snprintf(text, sizeof text, "--seek %.1f is past the end of the pass (%.1f s)", *o.seek,
                static_cast<double>(pass) / kSecond);
  throw std::runtime_error(text);
}

// Where the song begins to be heard.
Time heard_from(const Options& o, Time start) {
  return start + static_cast<Time>(o.seek.value_or(0) * kSecond);
}

Time play_limit(const Options& o, Time start) {
  if (o.seconds) return heard_from(o, start) + static_cast<Time>(*o.seconds * kSecond);
  return start + (o.loop ? kLoopLimit : kDefaultLimit);
}

// With --seek the song plays unheard up to where it is to be heard: no host takes its sound.
// Throws when the pass ends before.
void play_unheard(Machine& m, const Options& o, Watcher& w, Time start, Time limit) {
  if (!o.seek) return;
  HostSink* host = m.host();
  m.attach_host(nullptr);
  run_until(m, w, start, std::min(heard_from(o, start), limit), PlayTerminal{}, nullptr);
  m.attach_host(host);
  if (host) host->resume_at(m.now());
  if (w.ended() && !w.stopped()) throw_past_the_end(o, m.now() - start);
  w.set_heard();
}

// How the play ended: what else stopped it was the time limit.
PlayResult end_of(const Options& o, const Watcher& w, Time length) {
  PlayResult r{PlayEnd::kLimit, length, w.seek(), w.muted()};
  if (interrupted()) {
    r.end = PlayEnd::kInterrupted;
  } else if (w.stopped()) {
    r.end = *w.stopped();
  } else if (w.endless()) {
    r.end = PlayEnd::kLoopsForEver;
  } else if (w.ended() || o.seconds || o.loop) {
    r.end = PlayEnd::kPassEnded;
  }
  return r;
}

// The start position, checked against the song the player loaded.
void start_at(const Options& o, SongWatch& song) {
  if (!o.start) return;
  if (*o.start > song.song_length()) {
    throw std::runtime_error("--start " + std::to_string(*o.start) + " is past the song's " +
                             std::to_string(song.song_length()) + " positions");
  }
  song.jump_to(*o.start - 1);
}

PlayResult play_on_card(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav,
                        const PlayTerminal& terminal) {
  const uint8_t card = o.card;
  SoundSystem music(m);
  if (card == kCardGus) {
    music.MusicInit(kGusPort, kGusDma, o.rate, kIrq, card);
  } else {
    music.MusicInit(kPort, kDma, o.rate, kIrq, card);
  }
  music.MusicLoad(mod.name, -mod.size, card);
  if (!music.loaded()) throw std::runtime_error("the module loader does not take it");
  music.MusicSetVolume(o.volume, card);
  SongWatch* song = music.watch(card);
  if (!song) throw std::runtime_error("the sound system has no player for this card");
  start_at(o, *song);
  song->set_muted(o.muted);
  Watcher watcher(o, mod, *song, terminal);
  song->set_after_tick([&] {
    const bool was_playing = !watcher.ended();
    watcher.tick();
    if (watcher.ended()) music.MusicSetVolume(0, card);  // the second pass stays silent
    // A card that plays at once what it is told already sounds this tick: the first pass
    // ends here.
    if (was_playing && watcher.ended() && wav && song->queued() == 0) {
      m.render_sound_to_now();
      wav->set_recording(false);
    }
  });
  music.MusicStart(card);
  if (!music.playing()) throw std::runtime_error("the emulated card did not start");
  const Time start = m.now();
  const Time limit = play_limit(o, start);
  play_unheard(m, o, watcher, start, limit);
  if (wav) wav->set_recording(true);
  run_until(m, watcher, start, limit, terminal, wav);
  // What the card still holds of the first pass is heard too.
  if (watcher.ended() && !watcher.stopped()) m.advance(std::min(song->queued(), limit - m.now()));
  m.render_sound_to_now();
  if (wav) wav->set_recording(false);
  watcher.show(m.now() - start, true);
  music.MusicStop(card);
  return end_of(o, watcher, m.now() - start);
}

// Without a card the song still runs, tick by tick on the virtual clock, for the trace.
PlayResult play_silent(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav,
                       const PlayTerminal& terminal) {
  const std::unique_ptr<MusicBackend> silent = make_music_backend(m, Player::kNone);
  silent->init(0, 0, o.rate, 0, kCardNone);
  if (!silent->load(mod.name, -mod.size)) {
    throw std::runtime_error("the module loader does not take it");
  }
  SongWatch* song = silent->watch();
  start_at(o, *song);
  Watcher watcher(o, mod, *song, terminal);
  const Time start = m.now();
  song->set_after_tick([&] {
    watcher.tick();
    watcher.show(m.now() - start);
  });
  silent->start();
  if (o.seek) {
    silent->run(heard_from(o, start), [&] { return watcher.ended() || interrupted(); });
    if (watcher.ended()) throw_past_the_end(o, m.now() - start);
    watcher.set_heard();
  }
  const Time heard = m.now();
  silent->run(play_limit(o, start), [&] { return watcher.ended() || interrupted(); });
  watcher.show(m.now() - start, true);
  if (wav) {
    double seconds = static_cast<double>(m.now() - heard) / kSecond;
    wav->silence(static_cast<size_t>(seconds * o.rate), o.rate);
  }
  return end_of(o, watcher, m.now() - start);
}

}  // namespace

MachineConfig player_config(const Options& o, const ModuleFile& mod) {
  MachineConfig c;
  c.directory = mod.dir;
  c.sound_blaster = is_sound_blaster(o.card) ? o.card : kCardNone;
  c.sb_port = kPort;
  c.sb_irq = kIrq;
  c.sb_dma = kDma;
  c.gus = o.card == kCardGus;
  c.gus_port = kGusPort;
  c.gus_dma = kGusDma;
  return c;
}

PlayResult play_song(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav,
                     const PlayTerminal& terminal) {
  host::StopSignals signals;
  Options at = o;
  for (;;) {
    const PlayResult r = at.card == kCardNone ? play_silent(m, at, mod, wav, terminal)
                                              : play_on_card(m, at, mod, wav, terminal);
    if (r.end != PlayEnd::kSeek) return r;
    // The listener's seek: the song plays again, unheard up to there.
    at.seek = r.seek;
    at.muted = r.muted;
  }
}

Time first_pass_length(const Options& o, const ModuleFile& mod) {
  Options measure = o;
  measure.loop = false;
  measure.trace = false;
  Machine m(player_config(measure, mod));
  PlayTerminal quiet;
  quiet.quiet = true;
  return play_song(m, measure, mod, nullptr, quiet).length;
}

}  // namespace plovika::play
