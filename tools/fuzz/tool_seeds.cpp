// Seeds for the tools and the whole intro: small song sources and the intro's own, indexed
// pictures of each size the tail holds, and data tails, whole and cut short.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/module_writer.h"
#include "formats/tail_layout.h"
#include "tools/fuzz/seed_file.h"
#include "tools/fuzz/tail_inputs.h"
#include "tools/packer/indexed_png.h"
#include "tools/packer/tail_builder.h"

namespace plovika::fuzz {

namespace {

const char kSmallSong[] = R"(title "seed"
sample 01 "kick"
  synth kick
  note C-3
  length 400
end
sample 02 "pad"
  volume 40
  finetune -3
  synth tone
  wave square
  cycle 32
  loop-cycles 4
  length 256
end
text 03 "only a name"
pattern 00 "start"
  00 | C-3 01 ... | A-1 02 C20 | ... .. F06 | ... .. E61
  16 | = | C#2 02 047 | ... .. B00 | ... .. D10
end
pattern 01 "copy" like 00
  channel 2 from 00
  01 | ... .. ... | ... .. ... | ... .. ... | ... .. E92
end
order 00 01 00
)";

void write_songs(const std::filesystem::path& dir) {
  write_seed(dir, "small.song", kSmallSong);
  write_seed(dir, "sized.song", std::string(kSmallSong) + "size 4000\n");
  std::ifstream song(PLOVIKA_SOURCE_DIR "/assets/song/plovika.song", std::ios::binary);
  std::stringstream text;
  text << song.rdbuf();
  write_seed(dir, "plovika.song", text.str());
}

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture behind the choice byte of the packer's target: a gradient over the picture's
// own palette entries, 8 bits or packed into fewer.
void write_picture(const std::filesystem::path& dir, const std::string& name, char slot,
                   formats::PictureSize size, int colours) {
  tools::IndexedPicture p{size.width, size.height, {}, {}};
  for (int i = 0; i < size.width * size.height; ++i) {
    p.pixels.push_back(static_cast<uint8_t>(i % colours));
  }
  for (int i = 0; i < 3 * colours; ++i) p.palette.push_back(static_cast<uint8_t>(i * 4));
  const std::filesystem::path png = dir / (name + ".png");
  std::filesystem::create_directories(dir);
  tools::write_indexed_png(png.string(), p);
  std::vector<uint8_t> bytes = file_bytes(png);
  bytes.insert(bytes.begin(), static_cast<uint8_t>(slot));
  write_seed(dir, name, bytes);
  std::filesystem::remove(png);
}

void write_pictures(const std::filesystem::path& dir) {
  write_picture(dir, "title", 0, formats::kTitleSize, 32);
  write_picture(dir, "logo", 1, formats::kLogoSize, 1);
  write_picture(dir, "caption_a", 2, formats::kCaptionASize, 1);
  write_picture(dir, "small", 3, {7, 3}, 2);
}

// A tail whose module plays notes on all four channels: whole (for either card), after a
// program, and cut inside the pictures.
void write_tails(const std::filesystem::path& dir) {
  test::ModuleWriter w;
  w.sample(1) = {.words = 600, .volume = 50, .loop_start_words = 100, .loop_length_words = 400};
  w.sample(2) = {.words = 300, .volume = 64};
  for (int row = 0; row < 64; row += 4) {
    w.cell(0, row, row / 4 % 4) = {static_cast<uint16_t>(214 + 8 * row),
                                   static_cast<uint8_t>(1 + row / 8 % 2), 0xC,
                                   static_cast<uint8_t>(row)};
  }
  std::vector<uint8_t> tail = tools::build_tail(well_formed_tail_inputs(w.bytes()));
  write_seed(dir, "whole", tail);
  tail.back() |= 1;  // the intro target's choice of the gus card
  write_seed(dir, "whole_gus", tail);
  tail.back() &= 0xFE;
  write_seed(dir, "program_and_tail", [&] {
    std::vector<uint8_t> exe(512, 'M');
    exe.insert(exe.end(), tail.begin(), tail.end());
    return exe;
  }());
  write_seed(dir, "short", std::vector<uint8_t>(tail.begin(), tail.begin() + 1000));
}

}  // namespace

void write_tool_seeds(const std::filesystem::path& root) {
  write_songs(root / "songc");
  write_pictures(root / "packer");
  write_tails(root / "intro");
}

}  // namespace plovika::fuzz
