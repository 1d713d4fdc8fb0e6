/*
 * Writes the message through DOS before ending the program; its longest form, 35 characters, fits
 * the 48-byte buffer.
 */
#include "intro/runtime_error.h"

#include <cstdio>

#include "platform/dos.h"
#include "platform/machine.h"

namespace plovika::intro {

void runtime_error(Machine& m, uint16_t code, CodePlace place) {
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %u at %04X:%04X.\r\n", code, place.segment,
                place.offset);
  m.dos().write(text);
  m.dos().exit(code);
}

}  // namespace plovika::intro
