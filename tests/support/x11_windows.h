// Finding a program's window on an X server, for the tests that look at or act on it.
// Include it last: Xlib's macros (None, Bool, Status) would clash with names in other headers.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace plovika::test_support {

// The top-level window with this title, or 0. A window listed can be gone when its name is
// asked for (SDL makes and drops windows as it starts); Xlib's own handler would end the test
// on that error and leave the server and the program running, so such errors are ignored while
// looking: that window is simply not the one looked for.
inline Window find_window(Display* d, const char* title) {
  XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Window root, parent, *children = nullptr, found = 0;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(d, children[i], &name) && name && std::strcmp(name, title) == 0) {
        found = children[i];
      }
      if (name) XFree(name);
    }
  }
  if (children) XFree(children);
  XSync(d, False);  // every error of the look arrives while it is still ignored
  XSetErrorHandler(before);
  return found;
}

// The window with this title once it is there, waiting 20 seconds at most; 0 if it never came.
inline Window wait_for_window(Display* d, const char* title) {
  Window w = 0;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       d && !w && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    w = find_window(d, title);
  }
  return w;
}

}  // namespace plovika::test_support
