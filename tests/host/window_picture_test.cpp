// The window shows the picture the headless host saves, with each renderer: at a whole multiple
// of the 320 x 200 picture (a 1600 x 1200 window: five times across, six times down) every
// window pixel is the emulated pixel under it, nothing smoothed, nothing lost. The picture
// compared is the one after a text screen, so the window has changed picture sizes twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/virtual_display.h"
#include "host/png_file.h"
#include "platform/picture.h"
#include "tests/support/process.h"

#include "tests/support/x11_windows.h"  // last: it brings Xlib's macros

namespace plovika::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWindowW = 1600, kWindowH = 1200;
constexpr const char* kDemo = PLOVIKA_BINARY_DIR "/fixtures/demo/plovika-demo";

fs::path fresh_dir(const std::string& name) {
  fs::path dir = fs::path(testing::TempDir()) /
                 ("plovika-picture-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Boxes for a second, Esc, the text screen for a second, then the boxes again in other colours.
constexpr const char* kAgain = "again";
constexpr const char* kFirstEsc = "1:esc";

// The demo's boxes as the headless host saves them once they are back after the text screen.
Picture headless_picture(const fs::path& dir) {
  test_support::Outcome o = test_support::run_process(
      kDemo, {kAgain},
      {{"PLOVIKA_HOST", "headless"},
       {"PLOVIKA_OUT", dir.string()},
       {"PLOVIKA_SHOTS", "210"},
       {"PLOVIKA_KEYS", std::string(kFirstEsc) + " 4:esc"}},
      dir.string(), dir.string());
  Picture p;
  std::string why;
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(read_png((dir / "frame-000210.png").string(), p, why)) << why;
  fs::remove_all(dir);
  return p;
}

// How many pixels of the window's image differ from the picture enlarged by whole factors.
long differing_pixels(XImage* image, const Picture& p) {
  const int across = kWindowW / p.width, down = kWindowH / p.height;
  long differing = 0;
  for (int y = 0; y < kWindowH; ++y) {
    for (int x = 0; x < kWindowW; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const uint8_t* want = &p.rgb[3 * (static_cast<size_t>(y / down) * p.width + x / across)];
      const bool same = ((pixel >> 16) & 0xFF) == want[0] && ((pixel >> 8) & 0xFF) == want[1] &&
                        (pixel & 0xFF) == want[2];
      if (!same) ++differing;
    }
  }
  return differing;
}

// Differing pixels once the window shows the picture at 1600 x 1200, or those of the last look
// after 20 s: a resized window is drawn again some time after the server resized it. The window
// is looked up at every look, as SDL may replace the one it made first (an OpenGL renderer
// wants a window of its own kind); a window that is gone meanwhile gives an X error, which is
// ignored, and no image.
long window_difference(Display* d, const Picture& p) {
  long differing = -1;
  XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Window w = test_support::find_window(d, "PLOVIKA");
    XWindowAttributes shape;
    if (!w || !XGetWindowAttributes(d, w, &shape)) continue;
    if (shape.width != kWindowW || shape.height != kWindowH) {
      XMoveResizeWindow(d, w, 0, 0, kWindowW, kWindowH);
      XSync(d, False);
      continue;
    }
    XImage* image = XGetImage(d, w, 0, 0, kWindowW, kWindowH, AllPlanes, ZPixmap);
    if (!image) continue;
    differing = differing_pixels(image, p);
    XDestroyImage(image);
    if (differing == 0) break;
  }
  XSync(d, False);  // every error of the looks arrives while it is still ignored
  XSetErrorHandler(before);
  return differing;
}

class WindowPicture : public testing::TestWithParam<const char*> {};

TEST_P(WindowPicture, AtAWholeMultipleIsTheHeadlessPictureEnlarged) {
  if (!fixtures::virtual_display_installed()) GTEST_SKIP() << "no Xvfb here";
  const std::string renderer = GetParam();
  const Picture want = headless_picture(fresh_dir(renderer + "-headless"));
  ASSERT_EQ(want.width, 320);
  ASSERT_EQ(want.height, 200);

  fixtures::VirtualDisplay server("1700x1300x24");
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  const fs::path dir = fresh_dir(renderer + "-window");
  // The sanitizer build's leak check is off for the same reason as in the close test: the X
  // libraries SDL loads leave allocations without a name at exit.
  test_support::Started demo = test_support::start_process(kDemo, {kAgain},
                                                           {{"DISPLAY", server.name()},
                                                            {"PLOVIKA_HOST", "window"},
                                                            {"PLOVIKA_KEYS", kFirstEsc},
                                                            {"SDL_AUDIODRIVER", "dummy"},
                                                            {"SDL_RENDER_DRIVER", renderer},
                                                            {"ASAN_OPTIONS", "detect_leaks=0"}},
                                                           dir.string(), dir.string());
  Display* d = XOpenDisplay(server.name().c_str());
  ASSERT_NE(d, nullptr);
  const Window w = test_support::wait_for_window(d, "PLOVIKA");
  const long differing = w ? window_difference(d, want) : -1;
  kill(demo.pid, SIGTERM);
  test_support::Outcome o = test_support::finish_process(demo, std::chrono::seconds(20));
  XCloseDisplay(d);
  fs::remove_all(dir);

  ASSERT_NE(w, 0u) << "no window: " << o.err;
  EXPECT_EQ(differing, 0) << "of " << kWindowW * kWindowH << " pixels";
}

// "" leaves the choice to the window host.
INSTANTIATE_TEST_SUITE_P(Renderers, WindowPicture, testing::Values("software", "opengl", ""));

}  // namespace
}  // namespace plovika::host
