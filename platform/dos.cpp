#include "platform/dos.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace plovika {

Dos::Dos(Machine& m) : m_(m) { build_psp(); }

Dos::~Dos() {
  for (std::FILE*& f : files_) {
    if (f) std::fclose(f);
  }
}

void Dos::build_psp() {
  // Command tail at PSP:80h, as COMMAND.COM leaves it: the blank that separated the name
  // from the arguments is kept, at most 126 characters fit, a carriage return ends it.
  const std::string& line = m_.config().command_line;
  std::string tail = line.empty() ? std::string() : " " + line;
  if (tail.size() > 126) tail.resize(126);
  uint8_t* psp = m_.memory().at(kPspSegment, 0);
  std::memset(psp, 0, 256);
  psp[0x80] = static_cast<uint8_t>(tail.size());
  std::memcpy(psp + 0x81, tail.data(), tail.size());
  psp[0x81 + tail.size()] = '\r';
  psp[0x2C] = static_cast<uint8_t>(kEnvironmentSegment & 0xFF);
  psp[0x2D] = static_cast<uint8_t>(kEnvironmentSegment >> 8);

  // The block ends in an empty string, the count of strings that follow (one: the program's
  // own path) and that path. It has to fit below the PSP: a string that would not fit is left
  // out, as DOS leaves out what overflows its environment, so the block always ends properly.
  constexpr size_t kRoom = (kPspSegment - kEnvironmentSegment) * 16;
  const std::string self = "C:\\PLOVIKA.EXE";
  const size_t trailer = 3 + self.size() + 1;
  std::vector<uint8_t> env;
  for (const std::string& s : m_.config().environment) {
    if (env.size() + s.size() + 1 + trailer > kRoom) continue;
    env.insert(env.end(), s.begin(), s.end());
    env.push_back(0);
  }
  if (env.empty()) env.push_back(0);
  env.push_back(0);
  env.push_back(1);
  env.push_back(0);
  env.insert(env.end(), self.begin(), self.end());
  env.push_back(0);
  std::memcpy(m_.memory().at(kEnvironmentSegment, 0), env.data(), env.size());
}

std::span<const uint8_t> Dos::command_tail() const {
  const uint8_t* psp = m_.memory().at(linear(kPspSegment, 0x80));
  return {psp, static_cast<size_t>(psp[0]) + 2};
}

void Dos::write(std::string_view cp437) {
  for (char c : cp437) m_.vga().teletype(static_cast<uint8_t>(c));
  // DOS ends lines with CR LF; the host's terminal wants LF alone.
  std::string text(cp437);
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  std::string utf8 = cp437_to_utf8(text);
  if (m_.host()) {
    m_.host()->console(utf8);
  } else {
    std::cout << utf8 << std::flush;
  }
}

uint8_t Dos::read_key() {
  if (has_pending_scan_) {
    has_pending_scan_ = false;
    return static_cast<uint8_t>(pending_scan_);
  }
  for (;;) {
    if (auto key = m_.keyboard().bios_pop()) {
      auto ascii = static_cast<uint8_t>(*key & 0xFF);
      if (ascii == 0 || ascii == 0xE0) {
        pending_scan_ = static_cast<uint16_t>(*key >> 8);
        has_pending_scan_ = true;
        return 0;
      }
      return ascii;
    }
    m_.idle();
  }
}

DosTime Dos::time_of_day() const {
  Time t = (m_.config().time_of_day + m_.now()) % (24 * 3600 * kSecond);
  int64_t cs = t / (10 * kMillisecond);
  return DosTime{static_cast<uint8_t>(cs / 360000), static_cast<uint8_t>(cs / 6000 % 60),
                 static_cast<uint8_t>(cs / 100 % 60), static_cast<uint8_t>(cs % 100)};
}

static bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string Dos::find_file(std::string_view name) const {
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return {};
  const std::string& dir = m_.config().directory;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  // When names differ only in case, the one spelt as asked wins, else the first in order, so
  // the choice does not depend on the order the host's directory lists them in.
  std::string found;
  while (dirent* e = readdir(d)) {
    std::string_view entry = e->d_name;
    if (!same_name(entry, name)) continue;
    if (entry == name) {
      found = entry;
      break;
    }
    if (found.empty() || entry < found) found = entry;
  }
  closedir(d);
  return found.empty() ? found : dir + "/" + found;
}

DosResult Dos::open(std::string_view name) {
  ++opens_;
  std::string path = find_file(name);
  if (path.empty()) return {kDosFileNotFound, 0};
  auto slot = std::find(std::begin(files_), std::end(files_), nullptr);
  if (slot == std::end(files_)) return {kDosTooManyFiles, 0};
  // A directory is there but cannot be opened as a file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {kDosAccessDenied, 0};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {kDosAccessDenied, 0};
  *slot = f;
  return {kDosOk, static_cast<uint32_t>(slot - std::begin(files_)) + 5};  // 0-4 are DOS's own
}

static std::FILE* lookup(std::FILE* const* files, uint16_t handle) {
  if (handle < 5 || handle >= 5 + Dos::kMaxFiles) return nullptr;
  return files[handle - 5];
}

DosResult Dos::close(uint16_t handle) {
  std::FILE* f = lookup(files_, handle);
  if (!f) return {kDosInvalidHandle, 0};
  std::fclose(f);
  files_[handle - 5] = nullptr;
  return {};
}

DosResult Dos::read(uint16_t handle, uint8_t* dst, uint32_t count) {
  std::FILE* f = lookup(files_, handle);
  if (!f) return {kDosInvalidHandle, 0};
  return {kDosOk, static_cast<uint32_t>(std::fread(dst, 1, count, f))};
}

DosResult Dos::seek(uint16_t handle, int32_t offset, SeekFrom from) {
  std::FILE* f = lookup(files_, handle);
  if (!f) return {kDosInvalidHandle, 0};
  const long here = std::ftell(f);
  long base = from == SeekFrom::kCurrent ? here : 0;
  if (from == SeekFrom::kEnd) {
    std::fseek(f, 0, SEEK_END);
    base = std::ftell(f);
  }
  long target = base + offset;
  if (target < 0) {
    // Finding the end moved the file; a refused seek must leave it where it stood.
    std::fseek(f, here, SEEK_SET);
    return {kDosSeekError, 0};
  }
  std::fseek(f, target, SEEK_SET);
  return {kDosOk, static_cast<uint32_t>(target)};
}

size_t Dos::open_files() const {
  return static_cast<size_t>(std::count_if(std::begin(files_), std::end(files_),
                                           [](std::FILE* f) { return f != nullptr; }));
}

Memory::Result Dos::reserve(uint16_t paragraphs) { return m_.memory().reserve(paragraphs); }
Memory::Result Dos::resize(uint16_t segment, uint16_t paragraphs) {
  return m_.memory().resize(segment, paragraphs);
}
uint16_t Dos::release(uint16_t segment) { return m_.memory().release(segment); }

void Dos::exit(int status) { throw ProgramExit{status}; }

}  // namespace plovika
