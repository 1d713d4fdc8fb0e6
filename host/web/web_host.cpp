// The web host: paces the machine to the page's clock, hands its frames and sound to the page.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>

#include "host/key_codes.h"
#include "host/web/browser.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika::host::web {

namespace {

// A timer the page sets fires no sooner than a few milliseconds, so shorter waits are saved
// up until they are worth one.
constexpr double kMinSleepMs = 4;
// Running behind, the machine still lets the page draw and take keys this often.
constexpr double kMaxBusyMs = 50;
// Behind real time by more than this (a tab in the background, a stall), the clock starts
// again from here instead of catching up by running fast.
constexpr double kMaxLagMs = 250;
// The machine waits while the audio context holds more than this, so the sound stays close
// to the picture even though the two clocks drift apart.
constexpr int kAudioMaxLeadMs = 150;
constexpr int kKeyNameSize = 32;

double virtual_ms(Time t) { return static_cast<double>(t) / kMillisecond; }

}  // namespace

WebHost::WebHost(Machine& m, const HostSettings& settings)
    : m_(m), keys_(m), audio_only_(settings.audio_only) {
  keys_.feeder().play(settings.keys);
  // The context exists from the gesture that started the run, even while the browser does not
  // let it play yet; the mix keeps in step all the same, and the page drops what it cannot play.
  if (const int rate = plovika_web_audio_rate(); rate > 0) {
    mixer_ = std::make_unique<LineMixer>(static_cast<uint32_t>(rate));
    for (AudioSource card : fitted_cards(m_)) mixer_->join(card);
  }
  last_yield_ = emscripten_get_now();
}

bool WebHost::wants_picture(uint64_t retrace) {
  (void)retrace;
  return !audio_only_;
}

void WebHost::frame(const Frame& f) {
  hold_to_real_time(f.at);
  if (f.picture) plovika_web_draw(f.picture->rgb.data(), f.picture->width, f.picture->height);
}

void WebHost::card_audio(AudioSource source, const int16_t* frames, size_t count, uint32_t rate) {
  if (!mixer_ || count == 0 || rate == 0) return;
  converted_.clear();
  mixer_->add(source, frames, count, rate, converted_);
  if (!converted_.empty()) {
    plovika_web_audio(converted_.data(), static_cast<int>(converted_.size() / 2));
  }
}

void WebHost::yield_for(double ms) {
  emscripten_sleep(static_cast<unsigned>(std::max(0.0, ms)));
  last_yield_ = emscripten_get_now();
}

void WebHost::hold_audio_lead() {
  if (!mixer_) return;
  const int rate = static_cast<int>(mixer_->out_rate());
  const int max_frames = rate * kAudioMaxLeadMs / 1000;
  // The audio context's clock and ours drift apart a little; when its queue grows too long,
  // the machine waits for it, and the real-time origin moves with the wait.
  for (int i = 0; i < 50 && plovika_web_audio_queued() > max_frames; ++i) {
    const double before = emscripten_get_now();
    yield_for(kMinSleepMs);
    real_origin_ += emscripten_get_now() - before;
  }
}

void WebHost::hold_to_real_time(Time now) {
  const double real = emscripten_get_now();
  if (!clock_started_) {
    clock_started_ = true;
    real_origin_ = real;
    virtual_origin_ = now;
    return;
  }
  const double ahead = virtual_ms(now - virtual_origin_) - (real - real_origin_);
  if (ahead >= kMinSleepMs) {
    yield_for(ahead);
  } else if (-ahead > kMaxLagMs) {
    real_origin_ = real;
    virtual_origin_ = now;
  }
  if (emscripten_get_now() - last_yield_ > kMaxBusyMs) yield_for(0);
  hold_audio_lead();
}

void WebHost::read_keys() {
  char name[kKeyNameSize];
  while (int kind = plovika_web_next_key(name, kKeyNameSize)) {
    if (name[0] == '\0') {  // the page lost the keyboard
      keys_.release_all();
      continue;
    }
    // The page sends the key's position by the name the key table goes by.
    const KeyPosition* k = find_key_position(name);
    if (k) keys_.send(k->key.code, k->key.extended, kind == 1);
  }
}

void WebHost::pace(Time now) {
  hold_to_real_time(now);
  if (plovika_web_stop_asked()) throw MachineStopped{MachineStopped::Why::kClosed};
  read_keys();
}

bool WebHost::finish(std::string& error) {
  (void)error;
  if (audio_only_) return true;
  m_.vga().render_current(picture_);
  if (picture_.width > 0) plovika_web_draw(picture_.rgb.data(), picture_.width, picture_.height);
  return true;
}

}  // namespace plovika::host::web
