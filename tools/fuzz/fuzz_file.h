// What the fuzz targets share: the input written as a file where the machine's DOS finds it,
// a host that swallows the program's console, and the trap that turns a broken expectation
// into a finding. A target catches only the exceptions that are its input's refusal: any other
// leaves it and ends in an abort, which libFuzzer reports as a finding, as the commands report
// it as an internal error.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_sink.h"
#include "platform/machine.h"

namespace plovika::fuzz {

inline constexpr char kFileName[] = "FUZZ.MOD";

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A folder of this process's own, made once.
inline const std::string& own_folder() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/plovika-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    check(made != nullptr);
    return std::string(made);
  }();
  return dir;
}

// Writes `size` bytes as `name` into the process's own folder; false when it cannot.
inline bool write_file(const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen((own_folder() + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool whole = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && whole;
}

// Writes the input as `name`; gives a machine set-up whose DOS finds it there, or nothing when
// the file cannot be written.
inline std::optional<MachineConfig> input_machine(const uint8_t* data, size_t size,
                                                  const std::string& name = kFileName) {
  if (!write_file(name, data, size)) return std::nullopt;
  MachineConfig config;
  config.directory = own_folder();
  return config;
}

// The program's console goes nowhere; a fuzzer that printed it would spend its time writing.
struct QuietHost : HostSink {
  void console(std::string_view) override {}
};

}  // namespace plovika::fuzz
