// songc: compiles the song's text source into a four-channel module.
//   songc SOURCE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/songc/module_builder.h"
#include "tools/songc/song_parser.h"

// Exits with 2 for wrong arguments, 1 for a song or file error and 0 once the module is written.
int main(int argc, char** argv) {
  using namespace plovika::songc;
  if (argc != 3) {
    std::cerr << "usage: songc SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    // Parsing and building finish before the output is opened, so a source with errors leaves an
    // existing OUTPUT as it was.
    BuiltModule built = build_module(parse_song(text.str(), argv[1]));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(built.bytes.data()),
              static_cast<std::streamsize>(built.bytes.size()));
    // The stream remembers an earlier failure, so this one test covers opening, writing and
    // flushing.
    if (!out.flush()) {
      std::cerr << argv[2] << ": cannot be written\n";
      return 1;
    }
    int samples = 0;
    // The lengths already include the filling, so built.filled is a part of this sum and not an
    // addition to it.
    for (int length : built.sample_lengths) samples += length;
    std::printf("%s: %zu bytes, %d patterns, %d bytes of samples (%d of them filling)\n", argv[2],
                built.bytes.size(), built.patterns, samples, built.filled);
  } catch (const SongError& e) {
    std::cerr << e.what();
    return 1;
  }
  return 0;
}
