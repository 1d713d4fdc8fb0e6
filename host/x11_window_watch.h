// Under X11, a window destroyed from outside (xdotool windowclose, for one) makes SDL's next
// request on it fail with BadWindow, and Xlib's default error handler then ends the whole
// process with status 1, before the host could close. This watch turns errors about the
// watched window into "the window was closed", so the program ends as if its close button
// had been pressed. Other X errors go on to the handler that was there before.
//
// Xlib has one error handler for the whole process, so one window is watched at a time.
#pragma once

struct SDL_Window;

namespace plovika::host {

class X11WindowWatch {
 public:
  // Does nothing when the window is not on X11 or another window is watched already.
  explicit X11WindowWatch(SDL_Window* window);
  ~X11WindowWatch();
  X11WindowWatch(const X11WindowWatch&) = delete;
  X11WindowWatch& operator=(const X11WindowWatch&) = delete;

  // True once X said the window no longer exists.
  bool gone() const;

 private:
  bool watching_ = false;
};

}  // namespace plovika::host
