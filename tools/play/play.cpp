#include "tools/play/play.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "platform/sound_blaster.h"
#include "sound/music.h"
#include "sound/sb/sb_player.h"
#include "sound/tables.h"
#include "sound/trace.h"
#include "tools/play/status_line.h"

namespace plovika::play {

namespace {

constexpr uint16_t kPort = 0x220;
constexpr uint8_t kIrq = 7;
constexpr uint8_t kDma = 1;
constexpr Time kStep = 10 * kMillisecond;

// Ctrl-C ends the song as its end would, so the card is stopped and the WAV closed. A signal
// handler can only reach a flag like this one.
volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

// Catches Ctrl-C while it lives.
class InterruptScope {
 public:
  InterruptScope() : previous_(std::signal(SIGINT, &OnInterrupt)) { interrupted = 0; }
  ~InterruptScope() { std::signal(SIGINT, previous_); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  void (*previous_)(int);
};

// Watches every tick: the trace, the end of the first pass, the status line.
class Watcher {
 public:
  Watcher(const Options& o, const ModuleFile& mod)
      : status_(mod.title.empty() ? mod.name : mod.title) {
    if (o.trace) {
      trace_ = std::make_unique<TraceWriter>(std::cout, o.rate);
      trace_->Header();
    }
  }
  void tick(const SbEngine& e) {
    if (ended_) return;
    if (pass_.Ended(e)) {
      ended_ = true;  // this tick began the second pass: it is neither traced nor heard
      return;
    }
    if (trace_) trace_->Tick(e);
    order_ = e.report.order;
    row_ = e.report.row;
  }
  void show(const SbEngine& e, Time elapsed, bool force = false) {
    status_.show(order_, e.song.song_length, row_, static_cast<double>(elapsed) / kSecond, force);
  }
  bool ended() const { return ended_; }

 private:
  StatusLine status_;
  std::unique_ptr<TraceWriter> trace_;
  FirstPass pass_;
  bool ended_ = false;
  int order_ = 0;
  int row_ = 0;
};

// Lets virtual time run until the pass ended or `limit`, showing the status as it goes.
void RunUntil(Machine& m, Watcher& w, const SbEngine& e, Time start, Time limit) {
  while (!w.ended() && !interrupted && m.now() < limit) {
    m.advance(std::min(kStep, limit - m.now()));
    w.show(e, m.now() - start);
  }
}

Time Limit(const Options& o, Time start) {
  return o.seconds ? start + static_cast<Time>(*o.seconds * kSecond) : kNever;
}

void PlayOnCard(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav) {
  const uint8_t card = o.card == Card::kSb ? kCardSb : kCardSbPro;
  SoundSystem music(m);
  music.MusicInit(kPort, kDma, o.rate, kIrq, card);
  music.MusicLoad(mod.name, -mod.size, card);
  if (!music.loaded()) throw std::runtime_error("the module loader does not take it");
  music.MusicSetVolume(o.volume, card);
  SbPlayer& sb = music.sb_player();
  Watcher watcher(o, mod);
  sb.after_tick = [&] {
    watcher.tick(sb.engine);
    if (watcher.ended()) SbSetVolume(sb, 0);  // the second pass stays silent
  };
  music.MusicStart(card);
  if (sb.engine.player_state != kPlayerStarted) {
    throw std::runtime_error("the emulated Sound Blaster did not start");
  }
  const Time start = m.now();
  const Time limit = Limit(o, start);
  if (wav) wav->set_recording(true);
  RunUntil(m, watcher, sb.engine, start, limit);
  if (watcher.ended()) {
    // What the ring still holds of the first pass: one lead of output.
    Time lead = static_cast<Time>(sb.mixer.lead) * kSecond * (256 - sb.time_constant) / 1000000;
    m.advance(std::min(lead, limit - m.now()));
  }
  m.sound_blaster()->render_to_now();
  if (wav) wav->set_recording(false);
  watcher.show(sb.engine, m.now() - start, true);
  music.MusicStop(card);
}

// Without a card the song still runs, tick by tick on the virtual clock, for the trace.
void PlaySilent(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav) {
  SbEngine e(m);
  if (!SbLoad(e, mod.name, -mod.size)) {
    throw std::runtime_error("the module loader does not take it");
  }
  SequencerReset(e);
  e.step_constant = StepConstant(o.rate);
  Watcher watcher(o, mod);
  const Time start = m.now();
  const Time limit = Limit(o, start);
  while (!watcher.ended() && !interrupted && m.now() < limit) {
    m.advance(std::min<Time>(e.seq.tick_divisor * kSecond / 1024, limit - m.now()));
    if (m.now() >= limit) break;
    SequencerTick(e);
    watcher.tick(e);
    watcher.show(e, m.now() - start);
  }
  watcher.show(e, m.now() - start, true);
  if (wav) {
    double seconds = static_cast<double>(m.now() - start) / kSecond;
    wav->silence(static_cast<size_t>(seconds * o.rate), o.rate);
  }
  SbRelease(e);
}

}  // namespace

MachineConfig PlayerConfig(const Options& o, const ModuleFile& mod) {
  MachineConfig c;
  c.directory = mod.dir;
  c.sound_blaster = o.card == Card::kSb      ? SoundBlasterModel::kSb20
                    : o.card == Card::kSbPro ? SoundBlasterModel::kSbPro2
                                             : SoundBlasterModel::kNone;
  c.sb_port = kPort;
  c.sb_irq = kIrq;
  c.sb_dma = kDma;
  return c;
}

bool PlaySong(Machine& m, const Options& o, const ModuleFile& mod, WavSink* wav) {
  InterruptScope scope;
  if (o.card == Card::kNone) {
    PlaySilent(m, o, mod, wav);
  } else {
    PlayOnCard(m, o, mod, wav);
  }
  return !interrupted;
}

}  // namespace plovika::play
