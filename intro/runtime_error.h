// The run-time library's fatal error report: "Runtime error N at SSSS:OOOO." and exit status N.
#pragma once

#include <cstdint>

namespace plovika {
class Machine;
}

namespace plovika::intro {

// Where in the program the failing operation stands, shown as segment:offset as DOS programs do.
struct CodePlace {
  uint16_t segment;
  uint16_t offset;
};

// Reports run-time error `code` at `place` and ends the program with `code` as exit status.
[[noreturn]] void runtime_error(Machine& m, uint16_t code, CodePlace place);

}  // namespace plovika::intro
