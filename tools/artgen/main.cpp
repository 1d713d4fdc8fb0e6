// artgen: draws the intro's pictures and scroll font, turns the scroll text and the end
// screen into what the program and its data tail carry, checks them, and renders previews.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/artgen/modes.h"

namespace {

const char kUsage[] =
    "usage: artgen draw PICTURES_DIR\n"
    "       artgen check PICTURES_DIR TEXT_DIR\n"
    "       artgen preview PICTURES_DIR TEXT_DIR OUT_DIR\n"
    "       artgen scroll FONT_PNG SCROLL_TXT OUT_CPP\n"
    "       artgen endscreen TEXT_DIR OUT_BIN\n"
    "       artgen setupform TEXT_DIR OUT_CPP\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace plovika::artgen;
  std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 2 && a[0] == "draw") return draw_all(a[1]);
    if (a.size() == 3 && a[0] == "check") return check_all(a[1], a[2]);
    if (a.size() == 4 && a[0] == "preview") return preview_all(a[1], a[2], a[3]);
    if (a.size() == 4 && a[0] == "scroll") return write_scroll_assets(a[1], a[2], a[3]);
    if (a.size() == 3 && a[0] == "endscreen") return write_end_screen(a[1], a[2]);
    if (a.size() == 3 && a[0] == "setupform") return write_setup_form(a[1], a[2]);
  } catch (const std::exception& e) {
    std::cerr << "artgen: " << e.what() << "\n";
    return 1;
  }
  std::cerr << kUsage;
  return 2;
}
