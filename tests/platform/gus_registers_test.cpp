// The gus card's register facts that the card and its driver share.
#include <gtest/gtest.h>

#include "platform/gus_registers.h"

namespace plovika {
namespace {

// Voice registers read back under their number with the read bit set, at the same width.
TEST(GusRegisters, WordRegisters) {
  for (int reg : {0x01, 0x02, 0x03, 0x04, 0x05, 0x09, 0x0A, 0x0B, 0x42, 0x43, 0x8A, 0x8B, 0x89}) {
    EXPECT_TRUE(gus_word_register(static_cast<uint8_t>(reg))) << reg;
  }
  for (int reg : {0x00, 0x06, 0x07, 0x08, 0x0C, 0x0D, 0x0E, 0x41, 0x44, 0x4C, 0x8F, 0x80}) {
    EXPECT_FALSE(gus_word_register(static_cast<uint8_t>(reg))) << reg;
  }
}

}  // namespace
}  // namespace plovika
