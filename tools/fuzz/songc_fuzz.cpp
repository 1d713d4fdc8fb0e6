// Fuzz target: any bytes as the song compiler's text source, parsed and built. Besides the
// sanitizers' own checks it traps when a refusal comes without a located problem, or when a
// built module breaks its own form: the signature, the size the source asks for, even sample
// lengths within a sample's limit, and pattern and sample bytes that add up to the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/module_layout.h"
#include "tools/fuzz/fuzz_file.h"
#include "tools/songc/module_builder.h"
#include "tools/songc/song_parser.h"

namespace plovika::songc {
namespace {

using fuzz::check;

void check_module(const Song& song, const BuiltModule& built) {
  const std::vector<uint8_t>& b = built.bytes;
  check(b.size() >= static_cast<size_t>(kHeaderBytes));
  check(std::string(b.begin() + formats::kTagOffset,
                    b.begin() + formats::kTagOffset + formats::kTagBytes) ==
        formats::kFourChannelTag);
  if (song.size) check(b.size() == static_cast<size_t>(*song.size));
  size_t samples = 0;
  for (int length : built.sample_lengths) {
    check(length >= 0 && length % 2 == 0 && length <= kMaxSampleBytes);
    samples += static_cast<size_t>(length);
  }
  check(built.patterns >= 1 && built.patterns <= kMaxPatterns);
  check(b.size() == static_cast<size_t>(kHeaderBytes) +
                        static_cast<size_t>(built.patterns) * kPatternBytes + samples);
}

}  // namespace
}  // namespace plovika::songc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika::songc;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Song song = parse_song(text, "fuzz.song");
    check_module(song, build_module(song));
  } catch (const SongError& e) {
    plovika::fuzz::check(!e.problems().empty() && !e.problems().front().message.empty());
  }
  return 0;
}
