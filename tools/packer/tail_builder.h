// The data tail appended to PLOVIKA.EXE: the title picture with its palette, the logo, the
// two captions, the end screen and the module, at fixed offsets that the intro reads as
// constants. The builder checks every size, header field and colour range, and refuses
// anything that does not fit with a message that says what and where.
#pragma once

#include <cstddef>
#include <cstdint>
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
  std::vector<uint8_t> title_palette;  // components 0-63
  TailPicture title, logo, caption_a, caption_b;
  std::vector<uint8_t> end_screen;
  std::vector<uint8_t> module;
};

// One field of the tail's table: where it starts and how long it is.
struct TailField {
  const char* what;
  size_t offset;
  size_t size;
};
// The table, in reading order, as the intro reads it.
const std::vector<TailField>& tail_table();

// Builds the tail. Throws std::runtime_error when an input does not fit.
std::vector<uint8_t> build_tail(const TailInputs& in);

}  // namespace plovika::tools
