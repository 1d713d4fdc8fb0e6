// The DOS services the program calls: console, keys, time of day, its program segment prefix
// (command tail and environment), files in the current directory, memory blocks and exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory.h"

namespace plovika {

class Machine;

struct DosTime {
  uint8_t hour, minute, second, hundredths;
};

enum class SeekFrom : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// A DOS call's result: `error` is a DosError, `value` the answer when error is kDosOk.
struct DosResult {
  uint16_t error = kDosOk;
  uint32_t value = 0;
  bool ok() const { return error == kDosOk; }
};

class Dos {
 public:
  static constexpr uint16_t kEnvironmentSegment = 0x0600;
  static constexpr uint16_t kPspSegment = 0x0700;
  static constexpr int kMaxFiles = 15;

  explicit Dos(Machine& m);
  ~Dos();

  // Function 02h/09h/40h on standard output: to the text screen and, as UTF-8, to the host.
  void write(std::string_view cp437);
  // Function 08h: waits for a key, no echo. An extended key gives 0, then its scan code.
  uint8_t read_key();
  // Function 2Ch.
  DosTime time_of_day() const;

  // The program segment prefix's command tail: a length byte, at most 126 characters, CR.
  std::span<const uint8_t> command_tail() const;

  // Functions 3Dh, 3Eh, 3Fh, 42h. Names match without regard to case, in the current directory
  // only; a name with a path separator is not found.
  DosResult open(std::string_view name);
  DosResult close(uint16_t handle);
  DosResult read(uint16_t handle, uint8_t* dst, uint32_t count);
  DosResult seek(uint16_t handle, int32_t offset, SeekFrom from);
  size_t open_files() const;
  // Counts opens, so a test can see that nothing touched the file system.
  int opens_attempted() const { return opens_; }

  // Functions 48h, 4Ah, 49h.
  Memory::Result reserve(uint16_t paragraphs);
  Memory::Result resize(uint16_t segment, uint16_t paragraphs);
  uint16_t release(uint16_t segment);

  // Function 4Ch: ends the program with `status` (throws ProgramExit).
  [[noreturn]] void exit(int status);

 private:
  void build_psp();
  std::string find_file(std::string_view name) const;

  Machine& m_;
  std::FILE* files_[kMaxFiles] = {};
  uint16_t pending_scan_ = 0;
  bool has_pending_scan_ = false;
  int opens_ = 0;
};

}  // namespace plovika
