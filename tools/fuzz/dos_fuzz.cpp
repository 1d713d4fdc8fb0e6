// Fuzz target: any bytes as a run of requests to the DOS file and memory services: open by an
// arbitrary name, close, read, seek, reserve, resize and release, each with arbitrary handles,
// counts, offsets and segments. The folder holds one file in two spellings, an empty file and
// a directory. Besides the sanitizers' own checks it traps when a service answers other than
// a simple model of it: which names open what, where reads and seeks leave each handle, what
// bytes a read gives, and which memory blocks exist at which sizes.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "tools/fuzz/fuzz_file.h"

namespace plovika {
namespace {

using fuzz::check;

constexpr int64_t kTailSize = 300;
uint8_t tail_byte(int64_t at) { return static_cast<uint8_t>(at * 7); }

void make_folder() {
  static const bool made = [] {
    std::vector<uint8_t> tail(kTailSize);
    for (int64_t i = 0; i < kTailSize; ++i) tail[static_cast<size_t>(i)] = tail_byte(i);
    check(fuzz::write_file("TAIL.BIN", tail.data(), tail.size()));
    check(fuzz::write_file("tail.bin", tail.data(), tail.size()));
    check(fuzz::write_file("Empty", nullptr, 0));
    mkdir((fuzz::own_folder() + "/DIR").c_str(), 0700);
    return true;
  }();
  (void)made;
}

// Reads the request bytes one after the other; zeros once they run out.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
  int32_t i32() { return static_cast<int32_t>(u16() | static_cast<uint32_t>(u16()) << 16); }
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The model: the size of each open handle's file and where the handle stands, and every block
// with its size.
struct Model {
  std::map<uint16_t, std::pair<int64_t, int64_t>> files;  // handle: size, position
  std::map<uint16_t, uint16_t> blocks;                    // segment: paragraphs
};

void open(Dos& dos, Model& model, Reader& r) {
  std::string name;
  for (int n = r.u8() % 16; n > 0; --n) name += static_cast<char>(r.u8());
  DosResult got = dos.open(name);
  const std::string key = upper(name);
  if (key != "TAIL.BIN" && key != "EMPTY" && key != "DIR" && name != "." && name != "..") {
    check(got.error == kDosFileNotFound);
    return;
  }
  if (model.files.size() == Dos::kMaxFiles) {
    check(got.error == kDosTooManyFiles);
    return;
  }
  if (key == "DIR" || name == "." || name == "..") {
    check(got.error == kDosAccessDenied);
    return;
  }
  check(got.ok() && got.value >= 5 && got.value < 5 + Dos::kMaxFiles);
  const auto handle = static_cast<uint16_t>(got.value);
  check(!model.files.count(handle));
  model.files[handle] = {key == "EMPTY" ? 0 : kTailSize, 0};
}

void read(Dos& dos, Model& model, Reader& r) {
  const uint16_t handle = r.u8();
  const uint16_t count = r.u16() % 1024;
  std::vector<uint8_t> buffer(count);
  DosResult got = dos.read(handle, buffer.data(), count);
  auto it = model.files.find(handle);
  if (it == model.files.end()) {
    check(got.error == kDosInvalidHandle);
    return;
  }
  auto& [size, position] = it->second;
  const int64_t expected = std::clamp<int64_t>(size - position, 0, count);
  check(got.ok() && got.value == expected);
  for (int64_t i = 0; i < expected; ++i) check(buffer[i] == tail_byte(position + i));
  position += expected;
}

void seek(Dos& dos, Model& model, Reader& r) {
  const uint16_t handle = r.u8();
  const int32_t offset = r.i32() % 1000;
  const auto from = static_cast<SeekFrom>(r.u8() % 3);
  DosResult got = dos.seek(handle, offset, from);
  auto it = model.files.find(handle);
  if (it == model.files.end()) {
    check(got.error == kDosInvalidHandle);
    return;
  }
  auto& [size, position] = it->second;
  const int64_t base = from == SeekFrom::kStart ? 0 : from == SeekFrom::kCurrent ? position : size;
  const int64_t target = base + offset;
  if (target < 0) {
    check(got.error == kDosSeekError);
    return;
  }
  check(got.ok() && got.value == target);
  position = target;
}

void close(Dos& dos, Model& model, Reader& r) {
  const uint16_t handle = r.u8();
  DosResult got = dos.close(handle);
  check(got.ok() == model.files.erase(handle) > 0);
}

void reserve(Dos& dos, Model& model, Reader& r) {
  const uint16_t paragraphs = r.u16();
  Memory::Result got = dos.reserve(paragraphs);
  if (got.error != kDosOk) return;
  check(got.segment >= Memory::kArenaFirst && got.segment + paragraphs <= Memory::kArenaEnd);
  check(paragraphs > 0 && !model.blocks.count(got.segment));
  model.blocks[got.segment] = paragraphs;
}

void resize(Dos& dos, Model& model, Reader& r) {
  // Mostly a block that exists, now and then any segment.
  uint16_t segment = r.u16();
  if (!model.blocks.empty() && segment % 4) {
    segment = std::next(model.blocks.begin(), segment % model.blocks.size())->first;
  }
  const uint16_t paragraphs = r.u16();
  Memory::Result got = dos.resize(segment, paragraphs);
  if (got.error == kDosOk) {
    check(model.blocks.count(segment));
    model.blocks[segment] = paragraphs;
  } else {
    check(got.error == kDosInvalidBlock ? !model.blocks.count(segment)
                                        : got.error == kDosInsufficientMemory);
  }
}

void release(Dos& dos, Model& model, Reader& r) {
  uint16_t segment = r.u16();
  if (!model.blocks.empty() && segment % 4) {
    segment = std::next(model.blocks.begin(), segment % model.blocks.size())->first;
  }
  const bool held = model.blocks.erase(segment) > 0;
  check((dos.release(segment) == kDosOk) == held);
}

// The model's blocks are the machine's, at their sizes, and none overlaps the next.
void check_blocks(Machine& m, const Model& model) {
  check(m.memory().blocks_in_use() == model.blocks.size());
  uint32_t free_from = Memory::kArenaFirst;
  for (auto [segment, paragraphs] : model.blocks) {
    check(m.memory().block_size(segment) == paragraphs || paragraphs == 0);
    check(segment >= free_from);
    free_from = uint32_t{segment} + paragraphs;
    check(free_from <= Memory::kArenaEnd);
  }
}

}  // namespace
}  // namespace plovika

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plovika;
  make_folder();
  // One machine for every input, as building one costs more than the requests: each input
  // gives back what it took, below, so the next finds no file open and no block held.
  static Machine m([] {
    MachineConfig config;
    config.directory = fuzz::own_folder();
    return config;
  }());
  Dos& dos = m.dos();
  Model model;
  Reader r{data, size};
  using Request = void (*)(Dos&, Model&, Reader&);
  constexpr Request kRequests[] = {open, read, seek, close, reserve, resize, release};
  while (r.more()) {
    kRequests[r.u8() % std::size(kRequests)](dos, model, r);
    fuzz::check(dos.open_files() == model.files.size());
    check_blocks(m, model);
  }
  for (const auto& file : model.files) fuzz::check(dos.close(file.first).ok());
  for (const auto& block : model.blocks) fuzz::check(dos.release(block.first) == kDosOk);
  return 0;
}
