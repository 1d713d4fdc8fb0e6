// Writing 16-bit PCM WAV files.
#include "host/wav_writer.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace plovika::host {

namespace {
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
  const uint64_t room = (std::numeric_limits<uint32_t>::max() - 36) / block - frames_;
  if (count > room) {
    count = static_cast<size_t>(room);
    full_ = true;
  }
  if (std::endian::native == std::endian::little) {
    // The samples are already in the file's byte order.
    file_.write(samples, count * block);
  } else {
    bytes_.resize(count * block);
    for (size_t i = 0; i < count * channels_; ++i) {
      put16(&bytes_[2 * i], static_cast<uint16_t>(samples[i]));
    }
    file_.write(bytes_.data(), bytes_.size());
  }
  frames_ += static_cast<uint32_t>(count);
}

bool WavWriter::close(uint32_t rate, std::string& error) {
  if (!file_.is_open()) return false;
  auto header = wav_header(rate, channels_, frames_);
  file_.write_at(0, header.data(), header.size());
  return file_.commit(error);
}

}  // namespace plovika::host
