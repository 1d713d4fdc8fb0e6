// The sending thread: blocks go out in the order they came; after a failed send the rest are
// dropped, so that nobody waits on a reader that is gone.
#include "host/socket_sender.h"

#include <sys/socket.h>

#include <cerrno>

namespace plovika::host {

namespace {

constexpr size_t kSpareBuffers = 4;

}  // namespace

SocketSender::SocketSender(int socket, size_t max_bytes)
    : socket_(socket), max_bytes_(max_bytes), thread_([this] { run(); }) {}

SocketSender::~SocketSender() { close(); }

std::vector<uint8_t> SocketSender::buffer() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty()) return {};
  std::vector<uint8_t> b = std::move(spare_.back());
  spare_.pop_back();
  b.clear();
  return b;
}

void SocketSender::put(std::vector<uint8_t> block) {
  std::unique_lock<std::mutex> lock(mutex_);
  // One block always goes in, however large, so that a block above the bound cannot wait
  // for ever.
  changed_.wait(lock, [&] { return held_ == 0 || held_ + block.size() <= max_bytes_; });
  held_ += block.size();
  blocks_.push_back(std::move(block));
  changed_.notify_all();
}

bool SocketSender::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  return !broken_;
}

bool SocketSender::send_all(const std::vector<uint8_t>& block) const {
  const uint8_t* p = block.data();
  size_t left = block.size();
  while (left > 0) {
    const ssize_t n = ::send(socket_, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

void SocketSender::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !blocks_.empty(); });
    if (blocks_.empty()) return;
    std::vector<uint8_t> block = std::move(blocks_.front());
    blocks_.pop_front();
    const bool skip = broken_;
    lock.unlock();
    const bool sent = skip || send_all(block);
    lock.lock();
    if (!sent) broken_ = true;
    held_ -= block.size();
    if (spare_.size() < kSpareBuffers) spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

}  // namespace plovika::host
