// Which palette entries each of the intro's pictures draws with. The title brings its own
// palette; the logo, the captions and the scroll font share palette A (caption B's blues show
// only under palette B), each in entries of its own, so that the fire's ramps below 190 and
// the pictures never disturb each other. Entry 0, the background, is every picture's.
#pragma once

#include <cstdint>

namespace plovika::formats {

struct EntryRange {
  int first;
  int last;
  constexpr bool holds(int entry) const { return entry >= first && entry <= last; }
};

inline constexpr int kBackgroundEntry = 0;
inline constexpr int kNoEntry = -1;

// A picture's entries: a run of them and up to three single ones outside it.
struct PictureEntries {
  const char* picture;  // the name the packer and the checker report it by
  EntryRange run;
  int singles[3];
  constexpr bool allows(int entry) const {
    if (entry == kBackgroundEntry || run.holds(entry)) return true;
    for (int s : singles) {
      if (s != kNoEntry && s == entry) return true;
    }
    return false;
  }
};

inline constexpr int kNearWhiteEntry = 190;  // the light rim of the logo's and caption A's letters
inline constexpr int kLogoOutlineEntry = 195;
inline constexpr int kCaptionAOutlineEntry = 196;
inline constexpr EntryRange kTitleRun{0, 31};
inline constexpr EntryRange kCaptionBRun{191, 194};
inline constexpr EntryRange kLogoRun{197, 217};
inline constexpr EntryRange kCaptionARun{218, 226};
inline constexpr EntryRange kScrollFontRun{227, 237};  // the outline first, then the ramp
inline constexpr int kCaptionARimEntry = 209;  // caption A's lower rim, borrowed from the logo
// Palette A's entries that no picture uses; they stay black.
inline constexpr EntryRange kUnusedRun{238, 255};

inline constexpr PictureEntries kTitleEntries{"title", kTitleRun, {kNoEntry, kNoEntry, kNoEntry}};
inline constexpr PictureEntries kLogoEntries{
    "logo", kLogoRun, {kNearWhiteEntry, kLogoOutlineEntry, kNoEntry}};
inline constexpr PictureEntries kCaptionAEntries{
    "caption A", kCaptionARun, {kNearWhiteEntry, kCaptionAOutlineEntry, kCaptionARimEntry}};
inline constexpr PictureEntries kCaptionBEntries{
    "caption B", kCaptionBRun, {kNoEntry, kNoEntry, kNoEntry}};
inline constexpr PictureEntries kScrollFontEntries{
    "scroll font", kScrollFontRun, {kNoEntry, kNoEntry, kNoEntry}};

// The shared entries follow each other without a gap or an overlap.
static_assert(kNearWhiteEntry + 1 == kCaptionBRun.first);
static_assert(kCaptionBRun.last + 1 == kLogoOutlineEntry);
static_assert(kLogoOutlineEntry + 1 == kCaptionAOutlineEntry);
static_assert(kCaptionAOutlineEntry + 1 == kLogoRun.first);
static_assert(kLogoRun.last + 1 == kCaptionARun.first);
static_assert(kCaptionARun.last + 1 == kScrollFontRun.first);
static_assert(kScrollFontRun.last + 1 == kUnusedRun.first && kUnusedRun.last == 255);
static_assert(kLogoRun.holds(kCaptionARimEntry));

}  // namespace plovika::formats
