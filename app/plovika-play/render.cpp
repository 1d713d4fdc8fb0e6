// The headless render: a machine of its own, the module's PCM into the WAV file.
#include "app/plovika-play/render.h"

#include <stdexcept>

#include "app/plovika-play/wav_sink.h"

namespace plovika::play {

namespace {

// Hands everything on to `inner` and lets the caller see virtual time go by.
class PacedSink : public HostSink {
 public:
  PacedSink(HostSink* inner, const PaceHook& pace) : inner_(inner), pace_(pace) {}

  void audio(const int16_t* frames, size_t count, uint32_t rate) override {
    inner_->audio(frames, count, rate);
  }
  void console(std::string_view utf8) override { inner_->console(utf8); }
  void pace(Time now) override {
    inner_->pace(now);
    pace_(now);
  }

 private:
  HostSink* inner_;
  // A reference, not a copy: the hook must outlive this sink, as render_module's parameter does.
  const PaceHook& pace_;
};

}  // namespace

// Builds the chain from the host outwards, so sound meets the width first and the gain second: the
// gain gets samples already narrowed. `path` owns the filters and must live as long as the
// returned sink is used. With no `inner` nothing is built, and clipped() stays 0.
HostSink* sound_path(const Options& o, HostSink* inner, SoundPath& path) {
  if (!inner) return inner;
  if (o.gain_db != 0) {
    path.gain = std::make_unique<OutputGain>(inner, o.gain_db);
    inner = path.gain.get();
  }
  if (o.stereo) {
    path.width = std::make_unique<StereoWidth>(inner, *o.stereo);
    inner = path.width.get();
  }
  return inner;
}

RenderResult render_module(const Options& o, const ModuleFile& mod, const std::string& wav_path,
                           const PaceHook& pace) {
  RenderResult r;
  WavSink wav;
  const bool to_wav = !wav_path.empty();
  if (to_wav && !wav.open(wav_path, r.error)) return r;
  Machine m(player_config(o, mod));
  HostSink* sink = to_wav ? &wav : nullptr;
  std::unique_ptr<PacedSink> paced;
  if (sink && pace) {
    paced = std::make_unique<PacedSink>(sink, pace);
    sink = paced.get();
  }
  SoundPath path;
  m.attach_host(sound_path(o, sink, path));
  try {
    r.end = play_song(m, o, mod, to_wav ? &wav : nullptr).end;
  } catch (const std::runtime_error& e) {
    // `path` and `paced` are declared after `m` and so destroyed before it; the machine has to let
    // go of them before this returns.
    m.attach_host(nullptr);
    wav.discard();
    r.error = o.file + ": " + e.what();
    return r;
  }
  m.attach_host(nullptr);
  // A failed close returns with `end` set but `full` and `clipped` still at their defaults.
  if (to_wav && !wav.close(r.error)) return r;
  r.full = wav.full();
  r.clipped = path.clipped();
  return r;
}

}  // namespace plovika::play
