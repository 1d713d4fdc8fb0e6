// plovika-play run as a user runs it, through the shell, and the WAV files it writes read back.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace plovika::test_support {

inline const std::string kPlayCommand = std::string(PLOVIKA_BINARY_DIR) +
                                        "/app/plovika-play/plovika-play";

// Runs plovika-play with `args` (as the shell splits them) in `dir`, with no host chosen.
inline Outcome run_play(const std::string& dir, const std::string& args) {
  std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
  std::string cmd = "PLOVIKA_HOST= " + kPlayCommand + " " + args + " >" + out + " 2>" + err;
  int raw = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;
  double seconds() const {
    return channels ? static_cast<double>(samples.size()) / channels / rate : 0;
  }
};

// The 16-bit PCM of a WAV file with the plain 44-byte header the player writes.
inline Wav read_wav(const std::string& path) {
  std::string b = slurp(path);
  Wav w;
  if (b.size() < 44) return w;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + k]);
    return v;
  };
  w.channels = static_cast<uint16_t>(static_cast<uint8_t>(b[22]));
  w.rate = u32(24);
  uint32_t bytes = u32(40);
  w.samples.resize(bytes / 2);
  std::memcpy(w.samples.data(), b.data() + 44, std::min<size_t>(bytes, b.size() - 44));
  return w;
}

// A WAV file too long to read whole: its header's rate and data size, and its last frames.
struct WavEnd {
  uint32_t rate = 0;
  uint32_t data_bytes = 0;
  std::vector<int16_t> last;  // the last `frames` frames asked for, both sides
};

inline WavEnd read_wav_end(const std::string& path, size_t frames) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[44] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 |
                                 static_cast<uint32_t>(h[at + 3]) << 24);
  };
  WavEnd w{u32(24), u32(40), std::vector<int16_t>(2 * frames)};
  const auto bytes = static_cast<std::streamoff>(w.last.size() * sizeof(int16_t));
  in.seekg(-bytes, std::ios::end);
  if (!in.read(reinterpret_cast<char*>(w.last.data()), bytes)) w.last.clear();
  return w;
}

inline int line_count(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

}  // namespace plovika::test_support
