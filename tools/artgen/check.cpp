// The check mode: every picture at its size, carrying its palette, in its own entries; the
// scroll text and the end screen readable. Reports every fault it finds, not just the first.
#include <iostream>
#include <set>
#include <stdexcept>
#include <vector>

#include "formats/palette_ranges.h"
#include "formats/tail_layout.h"
#include "intro/palette_a.h"
#include "tools/artgen/end_screen.h"
#include "tools/artgen/font.h"
#include "tools/artgen/modes.h"
#include "tools/artgen/png_out.h"
#include "tools/artgen/scroll_text.h"
#include "tools/artgen/setup_form.h"

namespace plovika::artgen {

namespace {

struct Expected {
  const char* file;
  const formats::PictureEntries& entries;
  formats::PictureSize size;
  const Palette* palette;  // nullptr for the title's own
};

// Returns the number of faults, each printed as it is found. A file that read_png throws on is
// left to check_all, before anything is counted here.
int check_picture(const std::string& dir, const Expected& e) {
  std::string path = dir + "/" + e.file;
  std::vector<uint8_t> palette;
  Canvas c = read_png(path, &palette);
  int faults = 0;
  auto fault = [&](const std::string& why) {
    std::cerr << path << ": " << why << "\n";
    ++faults;
  };
  if (c.width != e.size.width || c.height != e.size.height) {
    fault("is " + std::to_string(c.width) + " x " + std::to_string(c.height) + ", must be " +
          std::to_string(e.size.width) + " x " + std::to_string(e.size.height));
  }
  // This form of std::equal compares as many components as the file gave, so the expected palette
  // must be at least as long.
  if (e.palette && !std::equal(palette.begin(), palette.end(), e.palette->begin())) {
    fault("its PLTE is not the palette it is shown under");
  }
  if (!e.palette) {
    // Three components per entry: for a run ending at entry 31 the scan starts at component 96.
    // One report stands for the whole tail.
    for (size_t i = 3 * (formats::kTitleRun.last + 1); i < palette.size(); ++i) {
      if (palette[i]) {
        fault("palette entries 32 to 255 must be black");
        break;
      }
    }
  }
  // The set keeps one copy of each entry number, so a thousand stray pixels of one entry count as
  // one fault, and the reports come in ascending order.
  std::set<uint8_t> wrong;
  for (uint8_t p : c.pixels) {
    if (!e.entries.allows(p)) wrong.insert(p);
  }
  for (uint8_t p : wrong) fault("uses entry " + std::to_string(p) + ", outside its own");
  return faults;
}

// Runs a reader only for its exceptions and turns the outcome into 0 or 1. The reader is a plain
// function pointer, so the lambdas passed in must capture nothing.
int check_text(const std::string& what, void (*read)(const std::string&), const std::string& arg) {
  try {
    read(arg);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << " (" << what << ")\n";
    return 1;
  }
}

}  // namespace

int check_all(const std::string& pictures_dir, const std::string& text_dir) {
  const Expected kPictures[] = {
      {"title.png", formats::kTitleEntries, formats::kTitleSize, nullptr},
      {"logo.png", formats::kLogoEntries, formats::kLogoSize, &intro::kPaletteA},
      {"caption_a.png", formats::kCaptionAEntries, formats::kCaptionASize, &intro::kPaletteA},
      {"caption_b.png", formats::kCaptionBEntries, formats::kCaptionBSize, &intro::kPaletteB},
      {"font.png",
       formats::kScrollFontEntries,
       {kGlyphCount * kGlyphSize, kGlyphSize},
       &intro::kPaletteA},
  };
  int faults = 0;
  for (const Expected& e : kPictures) {
    // The try sits inside the loop, so a picture that cannot be read costs one fault and the next
    // ones are still checked.
    try {
      faults += check_picture(pictures_dir, e);
    } catch (const std::exception& ex) {
      std::cerr << ex.what() << "\n";
      ++faults;
    }
  }
  faults += check_text(
      "scroll text", [](const std::string& p) { read_scroll_text(p); }, text_dir + "/scroll.txt");
  faults += check_text(
      "end screen", [](const std::string& d) { read_end_screen(d); }, text_dir);
  faults += check_text(
      "set-up form", [](const std::string& d) { read_setup_form(d); }, text_dir);
  // The count is printed but not returned: as an exit status on a POSIX system, 256 faults would
  // read as 0.
  if (faults) {
    std::cerr << "artgen: " << faults << " fault(s)\n";
    return 1;
  }
  return 0;
}

}  // namespace plovika::artgen
