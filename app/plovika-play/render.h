// Rendering a module as fast as the machine runs, headless: its first pass (or --seconds)
// into a WAV file, or for the trace alone. The command renders through it, and so can a
// program that must hand control back to its caller now and then while the music renders.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/plovika-play/module_check.h"
#include "app/plovika-play/options.h"
#include "app/plovika-play/output_gain.h"
#include "app/plovika-play/play.h"
#include "app/plovika-play/stereo_width.h"
#include "platform/host_sink.h"

namespace plovika::play {

struct RenderResult {
  PlayEnd end = PlayEnd::kPassEnded;
  std::string error;     // what went wrong, ready to print; empty when nothing did
  bool full = false;     // the WAV file is full at 4 GiB, where the render stopped
  uint64_t clipped = 0;  // samples --gain clipped
};

// Called as virtual time goes by while the machine renders.
using PaceHook = std::function<void(Time now)>;

// What stands between the cards and the host, as asked for: --stereo's narrowing, --gain.
struct SoundPath {
  std::unique_ptr<StereoWidth> width;
  std::unique_ptr<OutputGain> gain;
  uint64_t clipped() const { return gain ? gain->clipped() : 0; }
};

// The machine's host for `inner`, through what `path` is given.
HostSink* sound_path(const Options& o, HostSink* inner, SoundPath& path);

// Renders `mod` into the WAV file at `wav_path`, or only for the trace when it is empty. On
// failure no file is left behind. `pace`, when given, is called on the way to the WAV file.
RenderResult render_module(const Options& o, const ModuleFile& mod, const std::string& wav_path,
                           const PaceHook& pace = {});

}  // namespace plovika::play
