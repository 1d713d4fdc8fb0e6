#include "host/wav_writer.h"

#include <algorithm>
#include <limits>
#include <vector>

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

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::string& path, uint16_t channels) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  channels_ = channels;
  frames_ = 0;
  failed_ = false;
  // Room for the header, written for real at the end when the sizes are known.
  auto placeholder = wav_header(0, channels_, 0);
  failed_ = std::fwrite(placeholder.data(), 1, placeholder.size(), file_) != placeholder.size();
  return true;
}

void WavWriter::write(const int16_t* samples, size_t count) {
  if (!file_ || count == 0) return;
  // A RIFF file holds at most 4 GiB; later audio is dropped rather than wrapping the sizes.
  const uint32_t block = 2u * channels_;
  const uint64_t room = (std::numeric_limits<uint32_t>::max() - 36) / block - frames_;
  if (count > room) count = static_cast<size_t>(room);
  std::vector<uint8_t> bytes(count * block);
  for (size_t i = 0; i < count * channels_; ++i) put16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
  failed_ |= std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
  frames_ += static_cast<uint32_t>(count);
}

bool WavWriter::close(uint32_t rate) {
  if (!file_) return false;
  auto header = wav_header(rate, channels_, frames_);
  failed_ |= std::fseek(file_, 0, SEEK_SET) != 0;
  failed_ |= std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  failed_ |= std::fclose(file_) != 0;
  file_ = nullptr;
  return !failed_;
}

}  // namespace plovika::host
