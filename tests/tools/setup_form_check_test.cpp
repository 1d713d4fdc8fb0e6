// The build's check of the set-up form's image: the committed form passes, and a form whose
// element moved or changed its attributes is refused with the element's name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace plovika::tools {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of_file(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void write_lines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& l : lines) out << l << "\n";
}

// The form's sources in a folder of their own, to be spoilt by one edit.
class FormCopy {
 public:
  FormCopy() {
    char pattern[] = "/tmp/plovika-form-XXXXXX";
    dir_ = mkdtemp(pattern);
    for (const char* name : {"setup.txt", "setup.attr"}) {
      fs::copy_file(fs::path(PLOVIKA_SOURCE_DIR) / "assets/text" / name, dir_ / name);
    }
  }
  ~FormCopy() { fs::remove_all(dir_); }
  // Replaces `count` cells at (row, col) of a screen row with the characters of `with` (ASCII);
  // the picture is UTF-8, and the map's rows follow its legend.
  void edit(const char* file, int row, size_t col, size_t count, const std::string& with) {
    std::vector<std::string> lines = lines_of_file(dir_ / file);
    size_t first = 0;
    if (std::string(file) == "setup.attr") {
      while (lines[first] != "---") ++first;
      ++first;
    }
    std::vector<std::string> cells;
    for (char c : lines[first + static_cast<size_t>(row)]) {
      if ((static_cast<uint8_t>(c) & 0xC0) == 0x80) {
        cells.back() += c;
      } else {
        cells.emplace_back(1, c);
      }
    }
    cells.resize(std::max(cells.size(), col + count), " ");
    for (size_t i = 0; i < count; ++i) cells[col + i] = std::string(1, with[i]);
    std::string line;
    for (const std::string& cell : cells) line += cell;
    lines[first + static_cast<size_t>(row)] = line;
    write_lines(dir_ / file, lines);
  }
  test_support::Outcome check() const {
    return test_support::run_process(PLOVIKA_BINARY_DIR "/tools/artgen/artgen",
                                     {"setupform", dir_.string(), (dir_ / "form.cpp").string()}, {},
                                     dir_.string(), dir_.string());
  }

 private:
  fs::path dir_;
};

TEST(SetupFormCheck, CommittedFormPasses) {
  FormCopy form;
  test_support::Outcome o = form.check();
  EXPECT_EQ(o.status, 0) << o.err;
}

TEST(SetupFormCheck, MovedOrRecolouredElementsAreRefusedByName) {
  struct Case {
    const char* element;
    const char* file;
    int row;
    size_t col, count;
    std::string with;
  } cases[] = {
      {"IRQ label", "setup.txt", 19, 35, 4, "IRQ "},  // one column to the left
      {"port label", "setup.attr", 19, 64, 1, "n"},   // its hot key P in 13 instead of 12
      {"card list", "setup.attr", 24, 12, 1, "j"},    // a name cell in 14 instead of 15
      {"DMA list", "setup.txt", 28, 49, 1, "4"},      // 7 became 4
      {"current configuration box", "setup.txt", 38, 17, 6, "IRQ = "},
      {"rate entry", "setup.txt", 39, 59, 1, "."},
      {"OK button", "setup.attr", 45, 52, 1, " "},  // a cell back to 07h
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    FormCopy form;
    form.edit(c.file, c.row, c.col, c.count, c.with);
    test_support::Outcome o = form.check();
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(std::string("setup form: ") + c.element + " at ("), std::string::npos)
        << o.err;
  }
}

}  // namespace
}  // namespace plovika::tools
