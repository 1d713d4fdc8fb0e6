/*
 * Polls in two loops; a call made during a retrace returns at the end of that same retrace.
 */
#include "intro/retrace.h"

#include "platform/machine.h"

namespace plovika::intro {

namespace {
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
}  // namespace

void WaitRetrace(Machine& m) {
  while (!(m.in8(kInputStatus) & kVerticalRetrace)) {
  }
  while (m.in8(kInputStatus) & kVerticalRetrace) {
  }
}

}  // namespace plovika::intro
