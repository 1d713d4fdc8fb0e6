// A 16-bit PCM WAV file written as the audio arrives; the sizes in the header are filled in
// when the file is closed.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace plovika::host {

inline constexpr size_t kWavHeaderSize = 44;

// The canonical RIFF/WAVE header of `frames` frames of 16-bit PCM.
std::array<uint8_t, kWavHeaderSize> wav_header(uint32_t rate, uint16_t channels, uint32_t frames);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the file; false when it cannot be written.
  bool open(const std::string& path, uint16_t channels);
  bool is_open() const { return file_ != nullptr; }
  // Appends `count` frames of interleaved samples.
  void write(const int16_t* samples, size_t count);
  // Writes the header for `rate` and closes the file; false if any write failed.
  bool close(uint32_t rate);
  uint32_t frames() const { return frames_; }

 private:
  std::FILE* file_ = nullptr;
  uint16_t channels_ = 2;
  uint32_t frames_ = 0;
  bool failed_ = false;
};

}  // namespace plovika::host
