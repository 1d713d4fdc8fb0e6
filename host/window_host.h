// The window host (SDL2): the picture at 4:3 in a window that may go full screen (Alt+Enter),
// the keyboard as set-1 scan codes, the cards' audio mixed into one stream to the sound
// device, and virtual time held to real time at the waits. With a video file named, what the
// window showed and the device was given is recorded too.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/key_board.h"
#include "host/line_mixer.h"
#include "host/settings.h"
#include "host/x11_window_watch.h"
#include "platform/picture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_KeyboardEvent;

namespace plovika {
class Machine;
}

namespace plovika::host {

// True when a display is named (DISPLAY or WAYLAND_DISPLAY).
bool display_named();
// True when a display is named and SDL can open its video.
bool window_available();
// Empty when SDL can open a sound device; otherwise SDL's reason, in one line.
std::string sound_device_problem();

class VideoPipe;
class WindowPicture;

class WindowHost : public Host {
 public:
  // Opens the window, and the sound device when there is one; null with a message in `error`
  // when there is no display.
  static std::unique_ptr<WindowHost> open(Machine& m, const HostSettings& settings,
                                          std::string& error);
  ~WindowHost() override;

  bool wants_picture(uint64_t retrace) override;
  void frame(const Frame& f) override;
  // Both cards' sound, mixed, through the one stream to the sound device.
  void card_audio(AudioSource source, const int16_t* frames, size_t count, uint32_t rate) override;
  // Sleeps until real time has caught up with `now`, reads the window's events, and stops the
  // machine (MachineStopped{kClosed}) once the window was closed.
  void pace(Time now) override;
  // Ends the recording, if there is one, and names the video written.
  bool finish(std::string& error) override;
  void resume_at(Time) override { clock_started_ = false; }

 private:
  using Clock = std::chrono::steady_clock;

  WindowHost(Machine& m, const HostSettings& settings);
  bool open(std::string& error);
  void open_audio();
  bool start_video(std::string& error);
  void poll_events();
  void on_key(const SDL_KeyboardEvent& e);
  void toggle_fullscreen();
  // Sleeps until real time has caught up with `now`, when it is more than `slack` behind.
  void hold_to_real_time(Time now, std::chrono::nanoseconds slack = {});
  void hold_audio_lead();
  void present();

  Machine& m_;
  const HostSettings& settings_;
  KeyBoard keys_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<WindowPicture> shown_;  // the picture on the renderer
  Picture picture_;
  bool fullscreen_ = false;
  bool closed_ = false;
  std::unique_ptr<X11WindowWatch> x11_watch_;  // a window destroyed from outside counts as closed
  bool swallow_enter_up_ = false;  // the Enter of Alt+Enter is the host's, not the machine's

  uint32_t audio_device_ = 0;
  uint32_t device_rate_ = 0;
  std::unique_ptr<LineMixer> mixer_;
  std::vector<int16_t> converted_;
  bool audio_playing_ = false;

  std::unique_ptr<VideoPipe> video_;  // what was shown and heard, as it was

  bool clock_started_ = false;
  Clock::time_point real_origin_;
  Time virtual_origin_ = 0;
  Clock::time_point last_poll_;
};

}  // namespace plovika::host
