// Seeds for the host's readers and the DOS services: key scripts with every form of event,
// settings with every variable, environment blocks as DOS and the cards' installers leave
// them, and runs of file and memory requests like the intro's own.
#include <string>
#include <vector>

#include "tools/fuzz/seed_file.h"

namespace plovika::fuzz {

namespace {

// A literal with its zero bytes, as many as it holds.
template <size_t N>
std::string raw(const char (&text)[N]) {
  return std::string(text, N - 1);
}

void write_key_scripts(const std::filesystem::path& dir) {
  write_seed(dir, "taps", "3:space 14:esc");
  write_seed(dir, "held", "0.5:shift+tab+ 0.75:down 1.000000000001:shift+tab- 2:enter");
  write_seed(dir, "letters", "1:q 1:w 1:e 1.25:r 999999.5:m");
  write_seed(dir, "fraction", ".5:up");
}

void write_settings(const std::filesystem::path& dir) {
  write_seed(dir, "headless",
             "PLOVIKA_HOST=headless\nPLOVIKA_KEYS=3:space 14:esc\nPLOVIKA_OUT=out\n"
             "PLOVIKA_SHOTS=1, 70,700\nPLOVIKA_TIMEOUT=20.5\nPLOVIKA_TIME=23:59:59");
  write_seed(dir, "cards",
             "PLOVIKA_CARD=sb\nPLOVIKA_SB_PORT=240\nPLOVIKA_SB_IRQ=5\nPLOVIKA_SB_DMA=3\n"
             "PLOVIKA_CPU=8086\n-s");
  write_seed(dir, "gus",
             "PLOVIKA_CARD=gus\nPLOVIKA_GUS_PORT=260\nPLOVIKA_GUS_DMA=0\nULTRASND=260,0,0,11,7");
  write_seed(
      dir, "window",
      "PLOVIKA_HOST=window\nPLOVIKA_SCALE=fit\nPLOVIKA_VIDEO=out.mkv\nBLASTER=A220 I7 D1 T4");
}

std::string block(const std::vector<std::string>& strings) {
  std::string b;
  for (const std::string& s : strings) b += s + '\0';
  return b + raw("\0\x01\0C:\\PLOVIKA.EXE\0");
}

// A name's length byte and the name, then the block.
void write_environment(const std::filesystem::path& dir) {
  // clang-format off
  write_seed(dir, "blaster", "\x07" "BLASTER" + block({"PATH=C:\\", "BLASTER=A220 I7 D1 T4"}));
  write_seed(dir, "ultrasnd",
             "\x08" "ultrasnd" + block({"ULTRASND=240,5,5,11,7", "BLASTER=A220 I5 D1 T1"}));
  write_seed(dir, "inside", "\x04" "PATH" + block({"XPATHY=1", "COMSPEC=C:\\COMMAND.COM"}));
  write_seed(dir, "short", "\x07" "BLASTER" + block({"BLASTER=A2"}));
  // clang-format on
}

// Open, size, seek to the tail, read, close; then memory blocks as a player takes them.
void write_dos_requests(const std::filesystem::path& dir) {
  const std::string open = raw("\x00\x08") + "tail.bin";
  const std::string seek_end = raw("\x02\x05\x00\x00\x00\x00\x02");
  const std::string seek_back = raw("\x02\x05\x9c\xff\xff\xff\x02");
  const std::string read = raw("\x01\x05\x80\x00");
  const std::string close = raw("\x03\x05");
  write_seed(dir, "file", open + seek_end + seek_back + read + read + close + close);
  // clang-format off
  write_seed(dir, "names", raw("\x00\x03" "DIR" "\x00\x05" "EMPTY" "\x00\x01." "\x00\x02" "a/"));
  write_seed(dir, "memory",
             raw("\x04\x00\x10" "\x04\x40\x00" "\x05\x00\x08\x00\x20" "\x06\x00\x08"
                         "\x04\xff\xff"));
  // clang-format on
}

}  // namespace

void write_host_seeds(const std::filesystem::path& root) {
  write_key_scripts(root / "key_script");
  write_settings(root / "settings");
  write_environment(root / "environment");
  write_dos_requests(root / "dos");
}

}  // namespace plovika::fuzz
