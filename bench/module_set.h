// The modules the player benchmarks render: $PLOVIKA_BENCH_MODULE (one file), else the
// project's own song in the build tree and the modules installed for the tests
// (/usr/share/games/tecnoballz/musics), else the largest 4-channel module found under
// /usr/share. Modules plovika-play refuses on the Sound Blaster are left out for every tool.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/render_commands.h"
#include "formats/module_layout.h"

namespace plovika::bench {

inline bool is_four_channel_module(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  char tag[formats::kTagBytes] = {};
  f.seekg(formats::kTagOffset);
  f.read(tag, sizeof tag);
  return f && std::memcmp(tag, formats::kFourChannelTag, sizeof tag) == 0;
}

inline std::string largest_module_under_usr_share() {
  namespace fs = std::filesystem;
  fs::path best;
  uintmax_t best_size = 0;
  std::error_code ec;
  auto options = fs::directory_options::skip_permission_denied;
  for (auto it = fs::recursive_directory_iterator("/usr/share", options, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (p.extension() != ".mod" || !it->is_regular_file(ec)) continue;
    if (it->file_size(ec) > best_size && is_four_channel_module(p)) {
      best = p;
      best_size = it->file_size(ec);
    }
  }
  return best.string();
}

// The set, each module tried on `play` first (a hundredth of a second into `wav`).
inline std::vector<std::string> module_set(const std::string& play, const std::string& wav) {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("PLOVIKA_BENCH_MODULE")) return {env};
  std::vector<std::string> found;
  fs::path own = build_dir() / "assets" / "plovika.mod";
  if (fs::exists(own)) found.push_back(own.string());
  std::error_code ec;
  std::vector<std::string> installed;
  for (const auto& entry : fs::directory_iterator("/usr/share/games/tecnoballz/musics", ec)) {
    if (entry.path().extension() == ".mod") installed.push_back(entry.path().string());
  }
  std::sort(installed.begin(), installed.end());
  found.insert(found.end(), installed.begin(), installed.end());
  if (found.empty()) found.push_back(largest_module_under_usr_share());
  std::vector<std::string> taken;
  for (const std::string& m : found) {
    if (!m.empty() && spawn({play, m, "--card", "sbpro", "--seconds", "0.01", "--wav", wav})) {
      taken.push_back(m);
    }
  }
  return taken;
}

// plovika-play rendering `m` the way the player benchmarks compare it with xmp: the Sound
// Blaster Pro at 22,000 Hz (which the card plays as 22,727 Hz stereo; `card` "sb" for the first
// Sound Blaster's 22,222 Hz mono), and xmp at 22,050 Hz mono without interpolation.
inline std::vector<std::string> play_command(const std::string& play, const std::string& m,
                                             const std::string& wav, const char* card = "sbpro") {
  return {play, m, "--card", card, "--rate", "22000", "--wav", wav};
}
inline std::vector<std::string> xmp_command(const std::string& m, const std::string& wav) {
  return {"xmp", "-q", "--nocmd", "-m", "-i", "nearest", "-f", "22050", "-o", wav, m};
}

}  // namespace plovika::bench
