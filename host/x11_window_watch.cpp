#include "host/x11_window_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace plovika::host {

namespace {

// What the process-wide error handler needs to know; set only while a watch is alive.
struct WatchState {
  Window window = 0;
  bool gone = false;
  XErrorHandler previous = nullptr;
};

WatchState& state() {
  static WatchState state;
  return state;
}

int on_x_error(Display* display, XErrorEvent* error) {
  WatchState& s = state();
  if (s.window != 0 && error->resourceid == s.window) s.gone = true;
  // Once the window is gone, whatever SDL still does with it fails too, until it closes.
  if (s.gone) return 0;
  return s.previous ? s.previous(display, error) : 0;
}

}  // namespace

X11WindowWatch::X11WindowWatch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  WatchState& s = state();
  if (s.window != 0) return;
  s.window = info.info.x11.window;
  s.gone = false;
  s.previous = XSetErrorHandler(on_x_error);
  watching_ = true;
}

X11WindowWatch::~X11WindowWatch() {
  if (!watching_) return;
  WatchState& s = state();
  XSetErrorHandler(s.previous);
  s = WatchState{};
}

bool X11WindowWatch::gone() const { return watching_ && state().gone; }

}  // namespace plovika::host
