// The headless host's audio on its way to the file as it comes: one rate for the whole file,
// chosen without looking ahead, every other rate converted to it, and the machine's cards
// mixed into it (see LineMixer). Nothing accumulates: the silence that comes before the rate
// is chosen is kept as a count of frames.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/line_mixer.h"
#include "platform/host_sink.h"

namespace plovika::host {

// The rate of a WAV file when the machine made no sound at all.
inline constexpr uint32_t kSilentWavRate = 22050;

// Silence the machine made at one rate, not yet written.
struct HeldSilence {
  uint32_t rate;
  uint64_t frames;
};

// The rate of the file: that of the first sound that is not silence, from whichever card, so
// the music's and not that of the silence a card gives before it is programmed. `frames` is
// that sound (null at the end of the run); nothing while only silence came. At the end of a
// run of nothing but silence: the rate of the silence that lasted longest, or kSilentWavRate
// after none.
std::optional<uint32_t> file_rate(const std::vector<HeldSilence>& held, const int16_t* frames,
                                  size_t count, uint32_t rate);

class AudioStream {
 public:
  // `sink` takes interleaved stereo frames at the file's rate.
  using Sink = std::function<void(const int16_t* frames, size_t count)>;
  // `fitted` are the machine's cards: the mix waits for each of them from power-on.
  AudioStream(Sink sink, std::vector<AudioSource> fitted)
      : sink_(std::move(sink)), fitted_(std::move(fitted)) {}

  void audio(AudioSource source, const int16_t* frames, size_t count, uint32_t rate);
  // Writes what is still held back and returns the file's rate.
  uint32_t finish();

 private:
  void start(uint32_t rate);
  void replay_held();
  void put(AudioSource source, const int16_t* frames, size_t count, uint32_t rate);
  void emit();

  Sink sink_;
  std::vector<AudioSource> fitted_;
  std::array<std::vector<HeldSilence>, kAudioSources> held_;
  std::unique_ptr<LineMixer> mixer_;  // once the rate is chosen
  std::vector<int16_t> mixed_;
};

}  // namespace plovika::host
