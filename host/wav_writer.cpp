// Writing 16-bit PCM WAV files.
#include "host/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace plovika::host {

namespace {

constexpr size_t kBufferBytes = size_t{1} << 18;

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}
}  // namespace

std::array<uint8_t, kWavHeaderSize> wav_header(uint32_t rate, uint16_t channels, uint32_t frames) {
  std::array<uint8_t, kWavHeaderSize> h{};
  const uint32_t block = 2u * channels;
  const uint32_t data = frames * block;
  std::copy_n("RIFF", 4, h.begin());
  put32(&h[4], 36 + data);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  put32(&h[16], 16);  // size of the format chunk
  put16(&h[20], 1);   // PCM
  put16(&h[22], channels);
  put32(&h[24], rate);
  put32(&h[28], rate * block);
  put16(&h[32], block);
  put16(&h[34], 16);
  std::copy_n("data", 4, h.begin() + 36);
  put32(&h[40], data);
  return h;
}

bool WavWriter::open(const std::string& path, uint16_t channels, std::string& error) {
  if (!file_.open(path, error)) return false;
  channels_ = channels;
  frames_ = 0;
  buffer_.resize(kBufferBytes);
  full_ = false;
  // Room for the header, written for real at the end when the sizes are known.
  auto placeholder = wav_header(0, channels_, 0);
  file_.write(placeholder.data(), placeholder.size());
  return true;
}

void WavWriter::write(const int16_t* samples, size_t count) {
  if (!file_.is_open() || count == 0) return;
  // A RIFF file holds at most 4 GiB; later audio is left out rather than wrapping the sizes.
  const uint32_t block = 2u * channels_;
  const uint64_t room = limit_ / block - frames_;
  if (count > room) {
    count = static_cast<size_t>(room);
    full_ = true;
  }
  frames_ += static_cast<uint32_t>(count);
  // Little-endian samples go out in large writes: the card hands over a few hundred frames
  // at a time, far too few for a write each.
  for (size_t i = 0; i < count * channels_;) {
    if (buffered_ == buffer_.size()) flush();
    const size_t n = std::min(count * channels_ - i, (buffer_.size() - buffered_) / 2);
    uint8_t* out = buffer_.data() + buffered_;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, samples + i, 2 * n);
    } else {
      for (size_t j = 0; j < n; ++j) put16(out + 2 * j, static_cast<uint16_t>(samples[i + j]));
    }
    buffered_ += 2 * n;
    i += n;
  }
}

void WavWriter::flush() {
  file_.write(buffer_.data(), buffered_);
  buffered_ = 0;
}

void WavWriter::discard() {
  buffered_ = 0;
  file_.discard();
}

bool WavWriter::close(uint32_t rate, std::string& error) {
  if (!file_.is_open()) return false;
  flush();
  auto header = wav_header(rate, channels_, frames_);
  file_.write_at(0, header.data(), header.size());
  return file_.commit(error);
}

}  // namespace plovika::host
