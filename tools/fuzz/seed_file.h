// The seed writers of the fuzz targets: each fills a folder of its own under the seed folder
// with small inputs that reach the paths its target checks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plovika::fuzz {

// Writes `bytes` as `name` into `dir`, making the folder when it is not there.
void write_seed(const std::filesystem::path& dir, const std::string& name,
                const std::vector<uint8_t>& bytes);
void write_seed(const std::filesystem::path& dir, const std::string& name, std::string_view text);

// Modules for the module and gus load targets.
void write_module_seeds(const std::filesystem::path& dir);
// Key scripts, settings, environment blocks and DOS requests.
void write_host_seeds(const std::filesystem::path& root);
// Song sources, pictures for the packer and data tails for the intro.
void write_tool_seeds(const std::filesystem::path& root);

}  // namespace plovika::fuzz
