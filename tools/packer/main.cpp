// plovika-pack: checks the intro's pictures, end screen and module and writes the data tail,
// optionally appended to the program so that the result is a runnable PLOVIKA.EXE.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "formats/tail_layout.h"
#include "tools/packer/indexed_png.h"
#include "tools/packer/tail_builder.h"

using namespace plovika::tools;

namespace {

const char kUsage[] =
    "usage: plovika-pack --title PNG --logo PNG --caption-a PNG --caption-b PNG\n"
    "                    --end-screen BIN --module MOD [--program EXE] --out FILE\n"
    "Writes the 186,701-byte data tail to FILE; with --program, writes the program\n"
    "followed by the tail (a runnable PLOVIKA.EXE). The title's palette is the PNG's\n"
    "own, converted back to the VGA's 6-bit components.\n";

// An empty file gives an empty vector here. The lengths of the end screen and the module are left
// to build_tail.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With `palette6` given, the PNG's palette is also turned into the tail's form. dac8_to_6 maps 255
// to (255 * 63 + 127) / 255 = 63, so no component can exceed the 63 that build_tail allows.
TailPicture load_picture(const std::string& name, const std::string& path,
                         std::vector<uint8_t>* palette6 = nullptr) {
  IndexedPicture png = read_indexed_png(path);
  if (palette6) {
    // The palette gets its full size first: a PNG with fewer entries leaves the rest black, and
    // entries past the end are dropped.
    palette6->assign(plovika::formats::kTitlePaletteBytes, 0);
    for (size_t i = 0; i < png.palette.size() && i < palette6->size(); ++i) {
      (*palette6)[i] = dac8_to_6(png.palette[i]);
    }
  }
  return TailPicture{name, png.width, png.height, png.pixels};
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> opt;
  // Options come as a name and a value, so the loop takes two arguments at a time; a last name
  // without a value is refused. When an option is repeated, the last value wins.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::cerr << "plovika-pack: unexpected argument " << a << "\n" << kUsage;
      return 2;
    }
    opt[a.substr(2)] = argv[++i];
  }
  // Checked before any file is read. The `opt[...]` lookups below would otherwise add an empty
  // path for a missing name.
  for (const char* need :
       {"title", "logo", "caption-a", "caption-b", "end-screen", "module", "out"}) {
    if (!opt.count(need)) {
      std::cerr << "plovika-pack: missing --" << need << "\n" << kUsage;
      return 2;
    }
  }
  try {
    TailInputs in;
    // Only the title hands over its palette; the other pictures pass on just their pixel indexes.
    in.title = load_picture("title", opt["title"], &in.title_palette);
    in.logo = load_picture("logo", opt["logo"]);
    in.caption_a = load_picture("caption A", opt["caption-a"]);
    in.caption_b = load_picture("caption B", opt["caption-b"]);
    in.end_screen = read_file(opt["end-screen"]);
    in.module = read_file(opt["module"]);
    std::vector<uint8_t> tail = build_tail(in);
    std::vector<uint8_t> out;
    // Without a program `out` stays empty and the file is the tail alone. With one, the tail
    // starts at the byte after the program's last.
    if (opt.count("program")) out = read_file(opt["program"]);
    out.insert(out.end(), tail.begin(), tail.end());
    std::string tmp = opt["out"] + ".tmp";
    {
      // The output's own name is untouched until the rename. The inner block destroys the stream,
      // which flushes and closes the file before it is renamed.
      std::ofstream f(tmp, std::ios::binary);
      f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
      if (!f) throw std::runtime_error(tmp + ": cannot write");
    }
    if (std::rename(tmp.c_str(), opt["out"].c_str()) != 0) {
      throw std::runtime_error(opt["out"] + ": " + std::strerror(errno));
    }
  } catch (const std::exception& e) {
    // Inputs that cannot be read or do not fit end here with status 1; status 2 is for a wrong
    // command line.
    std::cerr << "plovika-pack: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
