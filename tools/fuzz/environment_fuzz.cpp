// Fuzz target: any bytes as the program's environment block, read by the environment lookup
// and by the autodetection. The first byte is the length of a name to look up (up to 15),
// the name follows, the rest is the block as it lies in memory. Besides the sanitizers' own
// checks it traps when a value is longer than 255 characters, holds a zero or a lower-case
// letter, or when the autodetection leaves a card the intro does not know.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "intro/autodetect.h"
#include "intro/sound_config.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "tools/fuzz/fuzz_file.h"

namespace plovika::intro {
namespace {

using fuzz::check;

// The room between the environment's segment and the program segment prefix.
constexpr size_t kBlockRoom = (Dos::kPspSegment - Dos::kEnvironmentSegment) * 16;

void check_value(const std::string& value) {
  check(value.size() <= 255);
  check(std::none_of(value.begin(), value.end(),
                     [](char c) { return c == 0 || (c >= 'a' && c <= 'z'); }));
}

}  // namespace
}  // namespace plovika::intro

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika;
  using namespace plovika::intro;
  if (size == 0) return 0;
  const size_t name_length = std::min<size_t>(data[0] % 16, size - 1);
  std::string_view name(reinterpret_cast<const char*>(data + 1), name_length);
  const uint8_t* block = data + 1 + name_length;
  const size_t block_size = std::min(size - 1 - name_length, kBlockRoom);
  // One machine for every input: building one costs more than the rest of the input, and
  // nothing of an input outlives it but the console text, which the lookups never read.
  static fuzz::QuietHost host;
  static Machine m;
  m.attach_host(&host);
  uint8_t* env = m.memory().at(Dos::kEnvironmentSegment, 0);
  std::memset(env, 0, kBlockRoom);
  std::memcpy(env, block, block_size);
  std::string value = ReadEnvVar(m, name);
  check_value(value);
  fuzz::check(!name.empty() || value.empty());
  check_value(ReadEnvVar(m, "ULTRASND"));
  check_value(ReadEnvVar(m, "BLASTER"));
  SoundConfig config;
  Autodetect(m, config);
  fuzz::check(config.card <= kCardNone);
  fuzz::check(config.card != kCardNone || (config.port == 0 && config.dma == 0));
  return 0;
}
