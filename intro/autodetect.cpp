#include "intro/autodetect.h"

#include "platform/dos.h"
#include "platform/machine.h"

namespace plovika::intro {

namespace {

constexpr size_t kScanLimit = 1000;
constexpr size_t kMaxValue = 255;
constexpr size_t kFieldCut = 20;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A one-digit field: the character's code minus 48, whatever the character is.
uint8_t digit(const std::string& value, size_t position) {
  return static_cast<uint8_t>(static_cast<uint8_t>(env_char(value, position)) - 48);
}

}  // namespace

// A value too short for a position would leave whatever lies behind it in memory; we read a
// blank there instead.
char env_char(const std::string& value, size_t position) {
  return position <= value.size() ? value[position - 1] : ' ';
}

std::string env_field(const std::string& value, size_t first, size_t count) {
  return first <= value.size() ? value.substr(first - 1, count) : std::string();
}

std::string cut_env_value(std::string value) {
  if (value.size() > kFieldCut) value.resize(kFieldCut);
  return value;
}

std::string ReadEnvVar(Machine& m, std::string_view name) {
  std::string wanted;
  for (char c : name) wanted += upper(c);
  if (wanted.empty()) return {};
  Memory& mem = m.memory();
  uint16_t segment = mem.read16(linear(Dos::kPspSegment, 0x2C));
  uint32_t block = linear(segment, 0);
  size_t next = 0;  // the name character to match next
  for (size_t pos = 0; pos < kScanLimit; ++pos) {
    auto byte = static_cast<char>(mem.read8(block + static_cast<uint32_t>(pos)));
    if (byte == '\x01') return {};  // the count word behind the block's closing zeros
    // A byte that breaks a partial match is not tried again as the name's first character.
    next = upper(byte) == wanted[next] ? next + 1 : 0;
    if (next == wanted.size()) {
      // Skip the name's last character and the one after it (normally "=").
      std::string value;
      for (uint32_t at = block + static_cast<uint32_t>(pos) + 2; value.size() < kMaxValue; ++at) {
        auto c = static_cast<char>(mem.read8(at));
        if (c == 0) break;
        value += upper(c);
      }
      return value;
    }
  }
  return {};
}

int16_t ParseHexPort(std::string_view chars) {
  std::string text = "$" + std::string(chars.substr(0, 3));
  if (text.size() > 5) text.resize(5);
  if (text.size() == 1) return 0;
  int value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    char c = upper(text[i]);
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + digit;
  }
  return static_cast<int16_t>(value);
}

void Autodetect(Machine& m, SoundConfig& config) {
  Dos& dos = m.dos();
  dos.write("\xF0 Autodetection in progress....\r\n");
  dos.write("\xF0 use -s or /s at command line to run manual setup!\r\n");
  dos.write("\r\n");
  std::string gus = cut_env_value(ReadEnvVar(m, "ULTRASND"));
  std::string blaster = gus.empty() ? cut_env_value(ReadEnvVar(m, "BLASTER")) : std::string();
  if (!gus.empty()) {
    config.card = kCardGus;
    config.port = static_cast<uint16_t>(ParseHexPort(env_field(gus, 1, 3)));
    config.dma = digit(gus, 5);
    dos.write("\xF0 Gravis Ultrasound Detected!\r\n");
  } else if (!blaster.empty()) {
    config.port = static_cast<uint16_t>(ParseHexPort(env_field(blaster, 2, 3)));
    config.irq = digit(blaster, 7);
    config.dma = digit(blaster, 10);
    config.card = env_char(blaster, 13) == '1' ? kCardSb : kCardSbPro;
    config.rate = 22000;
    dos.write(config.card == kCardSb ? "\xF0 Sound Blaster Detected.\r\n"
                                     : "\xF0 Sound Blaster PRO/16 Deteted!\r\n");
  } else {
    config.card = kCardNone;
    dos.write("\xF0 No Sound Card Found.\r\n");
  }
  dos.write("\r\n");
}

}  // namespace plovika::intro
