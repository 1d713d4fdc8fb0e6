// The loader's only way into the module file: 256-byte blocks read through DOS, handed out two
// bytes per request.
#pragma once

#include <cstdint>

namespace plovika {

class Dos;

class ModuleReader {
 public:
  ModuleReader(Dos& dos, uint16_t handle) : dos_(dos), handle_(handle) {}

  // Takes the next two bytes into value(). Fails at the end of the file. A failed request
  // leaves value() as the previous request left it, except that finding the file's end right
  // at a block boundary leaves 0 there (the empty read's byte count).
  bool read_word();
  // Two requests into `out`; false when either failed. Once the file's end is found the reader
  // hands out nothing more and changes nothing, so the second request may follow a failed one.
  bool read_two_words(uint8_t* out);
  // `requests` requests in a row; false at the first that fails.
  bool skip(int requests);
  // Bytes fetched from the file that no request has handed out yet.
  uint32_t unread() const { return next_ < length_ ? length_ - next_ : 0; }
  const uint8_t* value() const { return value_; }
  uint16_t word_be() const { return static_cast<uint16_t>(value_[0] << 8 | value_[1]); }

 private:
  static constexpr uint32_t kBlock = 256;
  Dos& dos_;
  uint16_t handle_;
  uint8_t block_[kBlock] = {};
  uint32_t length_ = kBlock;  // bytes in the current block
  uint32_t next_ = kBlock;    // next byte to hand out
  uint8_t value_[2] = {};
};

}  // namespace plovika
