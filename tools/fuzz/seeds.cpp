// Writes the fuzzers' seed corpus into the folder given, a folder for each target; here the
// modules, built with the tests' module writer, one for each kind of cell the engine treats
// specially.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/module_writer.h"
#include "tools/fuzz/seed_file.h"

namespace plovika::fuzz {

namespace {

using plovika::test::Cell;
using plovika::test::ModuleWriter;

void write(const std::filesystem::path& dir, const std::string& name, const ModuleWriter& w) {
  write_seed(dir, name, w.bytes());
}

ModuleWriter samples(ModuleWriter w) {
  w.sample(1) = {.words = 64, .volume = 40};
  w.sample(2) = {
      .words = 48, .finetune = 9, .volume = 64, .loop_start_words = 8, .loop_length_words = 16};
  w.sample(3) = {.words = 1};
  return w;
}

}  // namespace

void write_seed(const std::filesystem::path& dir, const std::string& name,
                const std::vector<uint8_t>& bytes) {
  write_seed(dir, name,
             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void write_seed(const std::filesystem::path& dir, const std::string& name, std::string_view text) {
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void write_module_seeds(const std::filesystem::path& dir) {
  // Every effect and extended effect on a row of its own, with notes and both samples.
  ModuleWriter all = samples(ModuleWriter());
  all.song_length = 2;
  all.orders[1] = 1;
  for (int e = 0; e < 16; ++e) {
    uint8_t parameter = e == 0xF ? 0x7D : e == 0xB ? 0x01 : e == 0xD ? 0x08 : 0x34;
    all.cell(0, e, e % 4) = {static_cast<uint16_t>(856 - 40 * e), static_cast<uint8_t>(1 + e % 2),
                             static_cast<uint8_t>(e), parameter};
    all.cell(1, e, e % 4) = {static_cast<uint16_t>(113 + 20 * e), 0, 0xE,
                             static_cast<uint8_t>(e << 4 | 2)};
  }
  write(dir, "effects.mod", all);

  ModuleWriter loops = samples(ModuleWriter());
  loops.cell(0, 2, 0) = {0, 0, 0xE, 0x60};
  loops.cell(0, 5, 0) = {0, 0, 0xE, 0x62};
  loops.cell(0, 5, 1) = {0, 0, 0xE, 0xE1};
  loops.cell(0, 6, 2) = {0, 0, 0xD, 0x10};
  loops.cell(0, 7, 3) = {0, 0, 0xB, 0x00};
  write(dir, "loops.mod", loops);

  ModuleWriter eight = samples(ModuleWriter("8CHN", 8));
  for (int k = 0; k < 8; ++k) eight.cell(0, k, k) = {428, 2, 4, 0x48};
  write(dir, "eight.mod", eight);

  // Six channels, which only the gus player takes.
  ModuleWriter six = samples(ModuleWriter("6CHN", 6));
  for (int k = 0; k < 6; ++k) six.cell(0, k, k) = {320, 1, 0, 0};
  write(dir, "six.mod", six);

  ModuleWriter empty;
  empty.song_length = 0;
  write(dir, "empty.mod", empty);
}

}  // namespace plovika::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  plovika::fuzz::write_module_seeds(root / "modules");
  plovika::fuzz::write_host_seeds(root);
  plovika::fuzz::write_tool_seeds(root);
  return 0;
}
