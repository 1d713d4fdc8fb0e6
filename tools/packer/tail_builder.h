// The data tail appended to PLOVIKA.EXE: the title picture with its palette, the logo, the
// two captions, the end screen and the module, at fixed offsets that the intro reads as
// constants. The builder checks every size, header field and colour range, and refuses
// anything that does not fit with a message that says what and where.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace plovika::tools {

struct TailPicture {
  std::string name;  // for messages
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

struct TailInputs {
  std::vector<uint8_t> title_palette;  // 768 bytes, components 0-63
  TailPicture title, logo, caption_a, caption_b;
  std::vector<uint8_t> end_screen;  // 4,000 bytes
  std::vector<uint8_t> module;      // 99,304 bytes
};

inline constexpr size_t kTailSize = 186701;
inline constexpr size_t kGraphicsSize = 87397;
inline constexpr size_t kModuleSize = 99304;

// One field of the tail's table: where it starts and how long it is.
struct TailField {
  const char* what;
  size_t offset;
  size_t size;
};
// The table, in reading order, as the intro reads it.
const std::vector<TailField>& TailTable();

// Builds the 186,701-byte tail. Throws std::runtime_error when an input does not fit.
std::vector<uint8_t> BuildTail(const TailInputs& in);

// The palette entries each picture may use (0, the background, is allowed in all of them).
std::set<uint8_t> AllowedEntries(const std::string& picture);

}  // namespace plovika::tools
