// The data tail appended to the program's own executable, read strictly forwards.
//
// Every operation is checked; a failure is the run-time's error report and the program ends
// with the DOS error code (2 when the file is missing, 100 when a read comes up short).
#pragma once

#include <cstdint>
#include <functional>

namespace plovika {
class Machine;
}

namespace plovika::intro {

inline constexpr char kExecutableName[] = "PLOVIKA.EXE";

class TailStream {
 public:
  explicit TailStream(Machine& m) : m_(m) {}
  // Opens the executable in the current directory and moves to the start of the tail.
  void open();
  // Reads exactly `count` bytes into `dst`.
  void read(uint8_t* dst, uint16_t count);
  uint8_t read_byte();
  // Reads exactly `count` bytes into emulated memory at `linear`.
  void read_to_memory(uint32_t linear, uint16_t count);
  void close();
  bool is_open() const { return open_; }
  // Runs before a failure is reported, so the program can put the screen and the machine
  // back into a state where the report can be read.
  void set_before_failure(std::function<void()> f) { before_failure_ = std::move(f); }

 private:
  Machine& m_;
  uint16_t handle_ = 0;
  bool open_ = false;
  std::function<void()> before_failure_;
  [[noreturn]] void fail(uint16_t code, int place);
};

}  // namespace plovika::intro
