#include "tools/play/play.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "host/stop_signals.h"
#include "sound/song_watch.h"
#include "sound/system/music.h"
#include "sound/trace.h"
#include "tools/play/status_line.h"

namespace plovika::play {

namespace {

constexpr uint16_t kPort = 0x220;
constexpr uint8_t kIrq = 7;
constexpr uint8_t kDma = 1;
constexpr uint16_t kGusPort = 0x240;
constexpr uint8_t kGusDma = 5;
constexpr Time kStep = 10 * kMillisecond;

// A stop signal ends the song as its end would, so the card is stopped and the WAV closed.
bool interrupted() { return host::stop_signal() != 0; }

// Watches every tick: the trace, the end of the first pass (or of the first round of a song
// that loops for ever), the status line.
class Watcher {
 public:
  Watcher(const Options& o, const ModuleFile& mod, const SongView& song)
      : song_(song), status_(mod.title.empty() ? mod.name : mod.title) {
    if (o.trace) {
      trace_ = std::make_unique<TraceWriter>(std::cout);
      trace_->header();
    }
  }
  void tick() {
    if (ended_) return;
    if (pass_.ended(song_)) {
      ended_ = true;  // this tick began a second pass or round: it is neither traced nor heard
      return;
    }
    const SongPosition at = song_.position();
    if (trace_) trace_->tick(song_);
    order_ = at.order;
    row_ = at.row;
  }
  void show(Time elapsed, bool force = false) {
    status_.show(order_, song_.song_length(), row_, static_cast<double>(elapsed) / kSecond,
                 force);
  }
  bool ended() const { return ended_; }
  bool endless() const { return pass_.endless(); }

 private:
  const SongView& song_;
  StatusLine status_;
  std::unique_ptr<TraceWriter> trace_;
  FirstPass pass_;
  bool ended_ = false;
  int order_ = 0;
  int row_ = 0;
};

// Lets virtual time run until the pass ended or `limit`, showing the status as it goes.
void run_until(Machine& m, Watcher& w, Time start, Time limit) {
  while (!w.ended() && !interrupted() && m.now() < limit) {
    m.advance(std::min(kStep, limit - m.now()));
    w.show(m.now() - start);
  }
}

Time play_limit(const Options& o, Time start) {
  return start + (o.seconds ? static_cast<Time>(*o.seconds * kSecond) : kDefaultLimit);
}

// How the play ended: what else stopped it was the time limit.
PlayEnd end_of(const Options& o, const Watcher& w) {
  if (interrupted()) return PlayEnd::kInterrupted;
  if (w.endless()) return PlayEnd::kLoopsForEver;
  return w.ended() || o.seconds ? PlayEnd::kPassEnded : PlayEnd::kLimit;
}

PlayEnd play_on_card(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav) {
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
  Watcher watcher(o, mod, *song);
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
  if (wav) wav->set_recording(true);
  run_until(m, watcher, start, limit);
  // What the card still holds of the first pass is heard too.
  if (watcher.ended()) m.advance(std::min(song->queued(), limit - m.now()));
  m.render_sound_to_now();
  if (wav) wav->set_recording(false);
  watcher.show(m.now() - start, true);
  music.MusicStop(card);
  return end_of(o, watcher);
}

// Without a card the song still runs, tick by tick on the virtual clock, for the trace.
PlayEnd play_silent(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav) {
  std::unique_ptr<SilentSong> song = make_silent_song(m);
  if (!song->load(mod.name, -mod.size, o.rate)) {
    throw std::runtime_error("the module loader does not take it");
  }
  Watcher watcher(o, mod, *song);
  const Time start = m.now();
  song->set_after_tick([&] {
    watcher.tick();
    watcher.show(m.now() - start);
  });
  song->run(play_limit(o, start), [&] { return watcher.ended() || interrupted(); });
  watcher.show(m.now() - start, true);
  if (wav) {
    double seconds = static_cast<double>(m.now() - start) / kSecond;
    wav->silence(static_cast<size_t>(seconds * o.rate), o.rate);
  }
  return end_of(o, watcher);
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

PlayEnd play_song(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav) {
  host::StopSignals signals;
  return o.card == kCardNone ? play_silent(m, o, mod, wav) : play_on_card(m, o, mod, wav);
}

}  // namespace plovika::play
