// Real modules, written by others for other players, found where the machine has them: a game's
// music package that scripts/deps.sh installs, and the folder PLOVIKA_TEST_MODULES names.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "formats/module_layout.h"

namespace plovika::test {

// The 31-sample modules the players read, sorted by path; empty when none is installed.
inline std::vector<std::filesystem::path> installed_modules() {
  namespace fs = std::filesystem;
  std::vector<fs::path> dirs = {"/usr/share/games/tecnoballz/musics"};
  if (const char* extra = std::getenv("PLOVIKA_TEST_MODULES")) dirs.insert(dirs.begin(), extra);
  std::vector<fs::path> found;
  for (const fs::path& dir : dirs) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      char tag[formats::kTagBytes] = {};
      in.seekg(formats::kTagOffset);
      in.read(tag, formats::kTagBytes);
      if (in && formats::channels_of_tag(tag) != 0) found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace plovika::test
