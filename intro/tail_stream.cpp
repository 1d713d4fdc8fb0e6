#include "intro/tail_stream.h"

#include <vector>

#include "intro/runtime_error.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace plovika::intro {

namespace {
// Disk read error: the run-time's code for a block read that returned fewer bytes.
constexpr uint16_t kDiskReadError = 100;
// The places in the program that the error report names, one per checked operation.
constexpr CodePlace kOpenPlace{0x0000, 0x0F6A};
constexpr CodePlace kSizePlace{0x0000, 0x0F8C};
constexpr CodePlace kSeekPlace{0x0000, 0x0FB1};
constexpr CodePlace kReadPlace{0x0000, 0x10D3};
constexpr CodePlace kClosePlace{0x0000, 0x1A2E};
}  // namespace

void TailStream::open() {
  Dos& dos = m_.dos();
  DosResult r = dos.open(kExecutableName);
  if (!r.ok()) RuntimeError(m_, r.error, kOpenPlace);
  handle_ = static_cast<uint16_t>(r.value);
  open_ = true;
  // The file's size, as the run-time takes it: to the end and back.
  DosResult size = dos.seek(handle_, 0, SeekFrom::kEnd);
  if (!size.ok() || !dos.seek(handle_, 0, SeekFrom::kStart).ok()) {
    RuntimeError(m_, size.ok() ? uint16_t{kDosSeekError} : size.error, kSizePlace);
  }
  auto start = static_cast<int32_t>(size.value) - kModuleSize - kGraphicsSize;
  // A file shorter than the tail cannot hold it; the run-time reports the seek as a read error.
  if (start < 0) RuntimeError(m_, kDiskReadError, kSeekPlace);
  DosResult at = dos.seek(handle_, start, SeekFrom::kStart);
  if (!at.ok()) RuntimeError(m_, at.error, kSeekPlace);
}

void TailStream::read(uint8_t* dst, uint16_t count) {
  DosResult r = m_.dos().read(handle_, dst, count);
  if (!r.ok()) RuntimeError(m_, r.error, kReadPlace);
  if (r.value != count) RuntimeError(m_, kDiskReadError, kReadPlace);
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
  if (!r.ok()) RuntimeError(m_, r.error, kClosePlace);
}

}  // namespace plovika::intro
