// Shared by the effect tests: a small PLOVIKA.EXE with a data tail of known pictures, a host
// that keeps what each retrace shows, and a scripted keyboard data port.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/host_sink.h"
#include "platform/machine.h"
#include "platform/time.h"
#include "platform/vga.h"

namespace plovika::intro::testing {

// A picture block as the tail stores it.
struct TailBlock {
  uint16_t width;
  uint8_t height;
  uint8_t first_colour;  // pixel (y, x) = first_colour + (y + x) % colours
  uint8_t colours;
  uint8_t pixel(int y, int x) const {
    return static_cast<uint8_t>(first_colour + (y + x) % colours);
  }
};

// The tail's pictures, sized as in the intro.
struct FakeTail {
  std::array<uint8_t, 768> title_palette{};
  uint16_t title_width_field = 0x1234;  // ignored by the reader: the title is 320 wide
  TailBlock title{320, 192, 1, 31};
  TailBlock logo{246, 46, 195, 23};
  TailBlock caption_a{282, 29, 218, 9};
  TailBlock caption_b{153, 11, 191, 4};
  std::array<uint8_t, 4000> end_screen{};
  size_t load_image = 2000;  // bytes of program before the tail
  size_t cut = 0;            // bytes left off the end, to truncate the file

  FakeTail() {
    for (int i = 0; i < 768; ++i) title_palette[i] = static_cast<uint8_t>((i * 7) % 64);
    for (int i = 0; i < 4000; i += 2) {
      end_screen[i] = static_cast<uint8_t>('A' + (i / 2) % 26);
      end_screen[i + 1] = static_cast<uint8_t>(1 + (i / 2) % 15);
    }
  }

  static void append_picture(std::vector<uint8_t>& out, const TailBlock& b, uint16_t width_field) {
    out.push_back(static_cast<uint8_t>(width_field));
    out.push_back(static_cast<uint8_t>(width_field >> 8));
    out.push_back(b.height);
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) out.push_back(b.pixel(y, x));
    }
  }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(load_image, 0x90);
    out.insert(out.end(), title_palette.begin(), title_palette.end());
    append_picture(out, title, title_width_field);
    append_picture(out, logo, logo.width);
    append_picture(out, caption_a, caption_a.width);
    append_picture(out, caption_b, caption_b.width);
    out.insert(out.end(), end_screen.begin(), end_screen.end());
    // The module fills the rest: the tail is found by counting back from the file's end, so
    // pictures of other sizes take their room from it.
    out.resize(std::max(out.size(), load_image + 186701), 0);
    out.resize(out.size() - cut);
    return out;
  }
};

// A folder of its own holding PLOVIKA.EXE; removed at the end of the test.
class TailDirectory {
 public:
  explicit TailDirectory(const FakeTail& tail) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "plovika-effects-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::ofstream out(std::filesystem::path(path_) / "PLOVIKA.EXE", std::ios::binary);
    std::vector<uint8_t> bytes = tail.bytes();
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TailDirectory() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Keeps, at the start of every retrace, what the test asks for.
class RetraceRecorder : public HostSink {
 public:
  explicit RetraceRecorder(std::function<void(uint64_t)> on_frame)
      : on_frame_(std::move(on_frame)) {}
  void frame(const Frame& f) override { on_frame_(f.retrace); }
  void console(std::string_view) override {}

 private:
  std::function<void(uint64_t)> on_frame_;
};

// Port 60h answering from a script: each entry holds its code from its moment on.
class KeyPort {
 public:
  struct Change {
    Time at;
    uint8_t code;
  };
  KeyPort(Machine& m, std::vector<Change> script) : m_(m), script_(std::move(script)) {
    PortHandler h;
    h.ctx = this;
    h.in = [](void* k, uint16_t) { return static_cast<KeyPort*>(k)->code_now(); };
    h.stable_until = [](void* k, uint16_t) { return static_cast<KeyPort*>(k)->next_change(); };
    m.bus().take_over("key port", 0x60, 0x60, h);
  }
  uint8_t code_now() const {
    uint8_t code = 0x9C;  // Enter released, as after typing the command
    for (const Change& c : script_) {
      if (c.at <= m_.now()) code = c.code;
    }
    return code;
  }
  Time next_change() const {
    for (const Change& c : script_) {
      if (c.at > m_.now()) return c.at;
    }
    return kNever;
  }

 private:
  Machine& m_;
  std::vector<Change> script_;
};

// The frame buffer byte at screen (row, column).
inline uint8_t pixel(Machine& m, int row, int column) {
  return m.memory().read8(Vga::kFrameBuffer + 320 * row + column);
}

}  // namespace plovika::intro::testing
