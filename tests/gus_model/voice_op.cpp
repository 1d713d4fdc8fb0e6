// Text forms of voice operations for failure messages.
#include "tests/gus_model/voice_op.h"

#include <cstdio>

namespace plovika::gus_model {

std::string describe(const VoiceOp& op) {
  char text[40];
  // A select shows only its voice, so two selects that differ just in value read alike.
  if (op.reg == kSelect) {
    std::snprintf(text, sizeof text, "select v%u", op.voice);
  } else {
    std::snprintf(text, sizeof text, "v%u %02Xh=%04Xh", op.voice, op.reg, op.value);
  }
  return text;
}

std::string describe(const VoiceOps& ops) {
  std::string out;
  // The separator is left out while the text is empty; no ops give an empty string.
  for (const VoiceOp& op : ops) out += (out.empty() ? "" : ", ") + describe(op);
  return out;
}

}  // namespace plovika::gus_model
