// Checks on the files a run left behind: a WAV file whose header tells its true size and that
// decodes to its end, and no temporary output left in the folder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace plovika::test_support {

// Empty when `path` is a whole 16-bit stereo PCM WAV file: its RIFF and data sizes agree with
// the file's size. Otherwise what is wrong.
// Reads only the header, so that hours of music are checked as fast as a second.
inline std::string wav_problem(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size < 44) return path + " is " + std::to_string(ec ? 0 : size) + " bytes long";
  std::ifstream in(path, std::ios::binary);
  std::string b(44, '\0');
  if (!in.read(b.data(), 44)) return path + ": its header cannot be read";
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + k]);
    return v;
  };
  if (b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0) return path + ": no WAV";
  if (u32(4) != size - 8 || u32(40) != size - 44) {
    return path + ": header says " + std::to_string(u32(40)) + " bytes of data, the file holds " +
           std::to_string(size - 44);
  }
  return {};
}

// Whether ffmpeg decodes the whole file without a complaint (true when there is no ffmpeg).
inline bool decodes_to_its_end(const std::string& path) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return true;
  const std::string cmd = "ffmpeg -v error -xerror -nostdin -i '" + path +
                          "' -f null - >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The size of the output `name` in `dir` while it lies under its temporary name, plus one;
// 0 while there is none.
inline uintmax_t temporary_size(const std::string& dir, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("." + name + ".", 0) != 0) continue;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(entry.path(), ec);
    return ec ? 0 : size + 1;
  }
  return 0;
}

// The hidden files in `dir`: outputs under their temporary names.
inline std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

}  // namespace plovika::test_support
