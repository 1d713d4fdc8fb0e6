// The module player's side of the page: its requests, and the turns a render gives it.
#include "host/web/module_page.h"

#include <emscripten.h>

#include "host/web/browser.h"
#include "platform/machine.h"

namespace plovika::host::web {

namespace {

constexpr unsigned kRequestPollMs = 50;
constexpr unsigned kPausedPollMs = 20;
// A render lets the page draw and take clicks this often, so the page never seems stuck.
constexpr double kRenderTurnMs = 30;
constexpr int kPathSize = 1024;
constexpr int kCardSize = 16;

}  // namespace

ModuleRequest wait_for_module() {
  char path[kPathSize];
  char card[kCardSize];
  int kind;
  while ((kind = plovika_web_module_request(path, kPathSize, card, kCardSize)) == 0) {
    emscripten_sleep(kRequestPollMs);
  }
  return {path, card, kind == 2, kind == 3};
}

namespace {

void stop_if_asked() {
  if (plovika_web_stop_asked()) throw MachineStopped{MachineStopped::Why::kClosed};
}

}  // namespace

bool give_page_its_turn(Time now) {
  (void)now;
  static double last_turn = emscripten_get_now();
  if (emscripten_get_now() - last_turn < kRenderTurnMs) return false;
  emscripten_sleep(0);
  last_turn = emscripten_get_now();
  stop_if_asked();
  return true;
}

void wait_for_page() {
  emscripten_sleep(kPausedPollMs);
  stop_if_asked();
}

}  // namespace plovika::host::web
