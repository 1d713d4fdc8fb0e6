// Sends blocks of bytes to a socket from a thread of its own, so that the program goes on
// while the reader at the other end is busy: up to a bound is held, and beyond it put() waits
// for the reader. A recording stays in step that way without holding up the window at every
// frame the encoder takes a moment longer for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace plovika::host {

class SocketSender {
 public:
  // Sends to `socket`, which stays the caller's; holds up to `max_bytes` not sent yet.
  SocketSender(int socket, size_t max_bytes);
  ~SocketSender();
  SocketSender(const SocketSender&) = delete;
  SocketSender& operator=(const SocketSender&) = delete;

  // An empty buffer to fill for put(), with the room of one sent before.
  std::vector<uint8_t> buffer();
  void put(std::vector<uint8_t> block);
  // Sends what is still held and ends the thread; false when the reader stopped taking it.
  bool close();

 private:
  void run();
  bool send_all(const std::vector<uint8_t>& block) const;

  const int socket_;
  const size_t max_bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> blocks_;
  std::vector<std::vector<uint8_t>> spare_;
  size_t held_ = 0;
  bool closing_ = false;
  bool broken_ = false;
  std::thread thread_;
};

}  // namespace plovika::host
