#include "intro/tail_stream.h"

#include <vector>

#include "formats/tail_layout.h"
#include "intro/runtime_error.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace plovika::intro {

namespace {
// Disk read error: the run-time's code for a block read that returned fewer bytes.
constexpr uint16_t kDiskReadError = 100;
// The places in the program that the error report names, one per checked operation.
enum Place { kOpenPlace, kSizePlace, kSeekPlace, kReadPlace, kClosePlace };
constexpr CodePlace kPlaces[] = {
    {0x0000, 0x0F6A}, {0x0000, 0x0F8C}, {0x0000, 0x0FB1}, {0x0000, 0x10D3}, {0x0000, 0x1A2E}};
}  // namespace

void TailStream::fail(uint16_t code, int place) {
  if (before_failure_) {
    auto f = std::move(before_failure_);
    before_failure_ = nullptr;
    f();
  }
  runtime_error(m_, code, kPlaces[place]);
}

void TailStream::open() {
  Dos& dos = m_.dos();
  DosResult r = dos.open(kExecutableName);
  if (!r.ok()) fail(r.error, kOpenPlace);
  handle_ = static_cast<uint16_t>(r.value);
  open_ = true;
  // The file's size, as the run-time takes it: to the end and back.
  DosResult size = dos.seek(handle_, 0, SeekFrom::kEnd);
  if (!size.ok() || !dos.seek(handle_, 0, SeekFrom::kStart).ok()) {
    fail(size.ok() ? uint16_t{kDosSeekError} : size.error, kSizePlace);
  }
  auto start = static_cast<int32_t>(size.value) - formats::kTailBytes;
  // A file shorter than the tail cannot hold it; the run-time reports the seek as a read error.
  if (start < 0) fail(kDiskReadError, kSeekPlace);
  DosResult at = dos.seek(handle_, start, SeekFrom::kStart);
  if (!at.ok()) fail(at.error, kSeekPlace);
}

void TailStream::read(uint8_t* dst, uint16_t count) {
  DosResult r = m_.dos().read(handle_, dst, count);
  if (!r.ok()) fail(r.error, kReadPlace);
  if (r.value != count) fail(kDiskReadError, kReadPlace);
}

uint8_t TailStream::read_byte() {
  uint8_t b = 0;
  read(&b, 1);
  return b;
}

void TailStream::read_to_memory(uint32_t linear, uint16_t count) {
  std::vector<uint8_t> buffer(count);
  read(buffer.data(), count);
  for (uint16_t i = 0; i < count; ++i) m_.memory().write8(linear + i, buffer[i]);
}

void TailStream::close() {
  if (!open_) return;
  open_ = false;
  DosResult r = m_.dos().close(handle_);
  if (!r.ok()) fail(r.error, kClosePlace);
}

}  // namespace plovika::intro
