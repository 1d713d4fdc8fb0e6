// The web host: the picture in the page's canvas, the keyboard as set-1 scan codes, the audio
// through the page's audio context, and virtual time held to real time. The browser's main
// thread may never block, so where the window host sleeps this host yields to the browser
// (the build makes the machine's stack able to unwind there and come back).
#pragma once

#include <memory>
#include <vector>

#include "host/host.h"
#include "host/key_board.h"
#include "host/line_mixer.h"
#include "host/settings.h"
#include "platform/picture.h"

namespace plovika {
class Machine;
}

namespace plovika::host::web {

class WebHost : public Host {
 public:
  WebHost(Machine& m, const HostSettings& settings);

  bool wants_picture(uint64_t retrace) override;
  void frame(const Frame& f) override;
  // Each card's sound goes to the page's rate on its own, and the cards are mixed there.
  void card_audio(AudioSource source, const int16_t* frames, size_t count, uint32_t rate) override;
  // Yields to the browser until real time has caught up with `now`, and reads its keys. Stops
  // the machine (MachineStopped, as a closed window does) when the page asks.
  void pace(Time now) override;
  // Shows what the screen holds as the program ends (the end screen stays, as on DOS).
  bool finish(std::string& error) override;

 private:
  void hold_to_real_time(Time now);
  void hold_audio_lead();
  void yield_for(double ms);
  void read_keys();

  Machine& m_;
  KeyBoard keys_;
  bool audio_only_;                   // sound and real time only: the page shows no picture
  std::unique_ptr<LineMixer> mixer_;  // none when the page has no audio context
  std::vector<int16_t> converted_;
  Picture picture_;

  bool clock_started_ = false;
  double real_origin_ = 0;  // milliseconds of the page's clock
  Time virtual_origin_ = 0;
  double last_yield_ = 0;
};

}  // namespace plovika::host::web
