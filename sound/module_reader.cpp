#include "sound/module_reader.h"

#include <cstring>

#include "platform/dos.h"

namespace plovika {

bool ModuleReader::read_word() {
  if (next_ >= length_) {
    // A short block was the file's last: nothing more is read.
    if (length_ < kBlock) return false;
    DosResult r = dos_.read(handle_, block_, kBlock);
    length_ = r.ok() ? r.value : 0;
    next_ = 0;
    if (length_ == 0) {
      value_[0] = value_[1] = 0;
      return false;
    }
  }
  // A block of odd length hands out its last byte with the stale byte behind it.
  value_[0] = block_[next_];
  value_[1] = block_[next_ + 1];
  next_ += 2;
  return true;
}

bool ModuleReader::read_two_words(uint8_t* out) {
  bool first = read_word();
  std::memcpy(out, value_, 2);
  bool second = read_word();
  std::memcpy(out + 2, value_, 2);
  return first && second;
}

bool ModuleReader::skip(int requests) {
  for (int i = 0; i < requests; ++i) {
    if (!read_word()) return false;
  }
  return true;
}

}  // namespace plovika
