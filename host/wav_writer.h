// A 16-bit PCM WAV file written as the audio arrives; the sizes in the header are filled in
// when the file is closed. Until then it lies under a temporary name (see OutputFile), so a
// file under its own name always has its true header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/output_file.h"

namespace plovika::host {

inline constexpr size_t kWavHeaderSize = 44;
// The most bytes of samples a WAV file holds: its sizes are 32-bit, counted from byte 8.
inline constexpr uint64_t kWavDataLimit = 0xFFFFFFFFu - (kWavHeaderSize - 8);

// The canonical RIFF/WAVE header of `frames` frames of 16-bit PCM.
std::array<uint8_t, kWavHeaderSize> wav_header(uint32_t rate, uint16_t channels, uint32_t frames);

class WavWriter {
 public:
  // `limit`: the most bytes of samples the file takes (a WAV file's own; tests choose less).
  explicit WavWriter(uint64_t limit = kWavDataLimit) : limit_(limit) {}
  // Creates the file; false with the reason in `error` when it cannot be written.
  bool open(const std::string& path, uint16_t channels, std::string& error);
  bool is_open() const { return file_.is_open(); }
  // Appends `count` frames of interleaved samples.
  void write(const int16_t* samples, size_t count);
  // Writes the header for `rate`, closes the file and gives it its name; false with the
  // reason in `error` (and no file left) if any write failed.
  bool close(uint32_t rate, std::string& error);
  // Closes and removes the file unfinished.
  void discard();
  uint32_t frames() const { return frames_; }
  // Whether audio came that the file could not hold: a WAV file holds no more than 4 GiB.
  // The file stays whole; the hosts stop the run here.
  bool full() const { return full_; }

 private:
  void flush();

  OutputFile file_;
  uint64_t limit_;
  uint16_t channels_ = 2;
  uint32_t frames_ = 0;
  bool full_ = false;
  // Samples not written yet. Writes of a quarter megabyte cost the kernel about a third less
  // than the C library's 32 KB pieces; held on the heap, as the web build's stack is small.
  std::vector<uint8_t> buffer_;
  size_t buffered_ = 0;
};

}  // namespace plovika::host
