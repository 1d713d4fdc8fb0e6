// What the fuzz targets share: the input written as a module file where the machine's DOS
// finds it, and the trap that turns a broken expectation into a finding.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace plovika::fuzz {

inline constexpr char kFileName[] = "FUZZ.MOD";

// Writes the input as FUZZ.MOD into a folder of this process's own; gives a machine set-up
// whose DOS finds it there, or nothing when the file cannot be written.
inline std::optional<MachineConfig> input_machine(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/plovika-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  std::FILE* f = std::fopen((dir + "/" + kFileName).c_str(), "wb");
  if (!f) return std::nullopt;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  MachineConfig config;
  config.directory = dir;
  return config;
}

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace plovika::fuzz
