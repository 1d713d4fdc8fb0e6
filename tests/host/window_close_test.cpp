// The window closed by its user while the program shows graphics, on a virtual X server: the
// program ends with status 0 and prints nothing more than its console said before.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/virtual_display.h"
#include "tests/support/process.h"

#include "tests/support/x11_windows.h"  // last: it brings Xlib's macros

namespace plovika::host {
namespace {

namespace fs = std::filesystem;

// What a window manager sends when the user presses the window's close button.
void ask_to_close(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

TEST(WindowClose, InGraphicsEndsCleanlyAndPrintsNothingMore) {
  if (!fixtures::virtual_display_installed()) GTEST_SKIP() << "no Xvfb here";
  fixtures::VirtualDisplay server;
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  fs::path dir = fs::path(testing::TempDir()) / ("plovika-close-" + std::to_string(getpid()));
  fs::create_directories(dir);

  // The demo draws its boxes and waits for an Esc that never comes. In the sanitizer build the
  // X libraries that SDL loads and unloads at run time leave allocations behind that the leak
  // check reports without a name at exit; every other check stays on.
  test_support::Started demo = test_support::start_process(
      PLOVIKA_BINARY_DIR "/fixtures/demo/plovika-demo", {},
      {{"DISPLAY", server.name()},
       {"PLOVIKA_HOST", "window"},
       {"SDL_AUDIODRIVER", "dummy"},
       {"ASAN_OPTIONS", "detect_leaks=0"}},
      dir.string(), dir.string());
  Display* d = XOpenDisplay(server.name().c_str());
  EXPECT_NE(d, nullptr);
  // Half a second after the window shows, the boxes are up. A request that reaches a window
  // SDL then drops and makes again is lost, so it is sent again each half second until the
  // demo ends.
  bool asked = false;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       d && !test_support::has_ended(demo.pid) && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (Window w = test_support::find_window(d, "PLOVIKA")) {
      ask_to_close(d, w);
      asked = true;
    }
  }
  EXPECT_TRUE(asked) << "no window";
  // Without a window to close, the demo is killed here rather than left running.
  test_support::Outcome o = test_support::finish_process(demo, std::chrono::seconds(20));
  if (d) XCloseDisplay(d);
  fs::remove_all(dir);

  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "demo\n") << "only the console's line, printed as the program wrote it";
}

}  // namespace
}  // namespace plovika::host
