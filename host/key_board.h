// The keys a host's user holds down, sent to the emulated keyboard as set-1 scan codes: a make
// code on each press (held keys repeat as make codes, as a keyboard's typematic repeat does),
// a break code on release, with the E0h prefix for the extended keys.
#pragma once

#include <cstdint>

#include "host/key_feeder.h"

namespace plovika {
class Machine;
}

namespace plovika::host {

class KeyBoard {
 public:
  explicit KeyBoard(Machine& m) : m_(m), feeder_(m) {}
  // Sends the key `code` (its make code) now; a release of a key not held is dropped.
  void send(int code, bool extended, bool press);
  // Releases every key still held, as when the host's window loses the keyboard.
  void release_all();
  // The scripted keys, which go to the keyboard beside the user's.
  KeyFeeder& feeder() { return feeder_; }

 private:
  Machine& m_;
  KeyFeeder feeder_;
  bool pressed_[256] = {};  // code | 80h for extended keys
};

}  // namespace plovika::host
