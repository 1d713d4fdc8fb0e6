// One thing the gus player does to a card voice: a voice select, a register write,
// or a register read back, as (voice, register, value). Both the model and the port decoder
// speak in these, so a run of the real player can be laid beside the model's, op by op.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovika::gus_model {

// The voice select is not a register; it is kept as an op of its own under its port offset.
inline constexpr uint16_t kSelect = 0x102;

struct VoiceOp {
  uint8_t voice = 0;
  uint16_t reg = 0;  // 00h..4Ch as written to the register select port, 8Ah/8Bh reads, kSelect
  uint16_t value = 0;
  bool operator==(const VoiceOp&) const = default;
};

using VoiceOps = std::vector<VoiceOp>;

// "v3 0Bh=1200h", for failure messages.
std::string describe(const VoiceOp& op);
std::string describe(const VoiceOps& ops);

}  // namespace plovika::gus_model
